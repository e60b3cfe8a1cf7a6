# The guidance step per fix: straight, long curved and pivot swaths.
pelvan_add_benchmark(bench_guidance_step pelvan_fpl)
