// The main of the benchmarks that draw or build widgets: an application
// object on the offscreen platform (unless another is asked for), an
// optional set-up once it exists, then the registered benchmarks.
#pragma once

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

inline int RunQtBenchmarks(int argc, char** argv, void (*setUp)() = nullptr)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
