# popnote's command-line walk and message reader, without the box.
pelvan_add_fuzzer(fuzz_popnote fuzz_popnote.cpp LIBS popnote_commandline Qt6::Core)
