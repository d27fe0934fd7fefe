// The main of the in-process benchmarks: a QApplication on the offscreen platform, then Google
// Benchmark. The application's log lines go to the file named by PELLORA_BENCH_LOG, or nowhere,
// so that a terminal's drawing is not timed; the report goes to standard output.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const char* logFile = std::getenv("PELLORA_BENCH_LOG");
  const int log = ::open(logFile != nullptr && *logFile != '\0' ? logFile : "/dev/null",
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log >= 0) {
    ::dup2(log, STDERR_FILENO);
    ::close(log);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
