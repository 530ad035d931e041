// The sanitizer build's programs carry their sanitizer settings: a probe
// program started with an empty environment (no ASAN_OPTIONS,
// UBSAN_OPTIONS or LSAN_OPTIONS, as under ctest run by hand or a test's
// child) leaves out the leaks that tests/lsan.supp covers, stops at the
// first error with abort() and prints the stack of undefined behaviour.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

struct ProbeRun {
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProbeRun runProbeWithoutEnvironment(const char* mode)
{
    QProcess probe;
    // One harmless variable: an environment that is set, without any of the
    // sanitizers' variables.
    QProcessEnvironment env;
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(KD_SANITIZER_PROBE), {QString::fromLatin1(mode)});
    ProbeRun run;
    run.finished = probe.waitForFinished(20000);
    if (!run.finished) {
        probe.kill();
        probe.waitForFinished(5000);
    }
    run.crashed = probe.exitStatus() == QProcess::CrashExit;
    run.exitCode = probe.exitCode();
    run.out = probe.readAllStandardOutput().toStdString();
    run.err = probe.readAllStandardError().toStdString();
    return run;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(SanitizerSettings, ALeakInsideALibraryTheSuppressionsNameIsNotReported)
{
    const ProbeRun run = runProbeWithoutEnvironment("suppressed-leak");
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(has(run.out, "done"));
    EXPECT_FALSE(has(run.err, "LeakSanitizer")) << run.err;
}

TEST(SanitizerSettings, ALeakOfTheProgramsOwnIsReported)
{
    const ProbeRun run = runProbeWithoutEnvironment("leak");
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.crashed || run.exitCode != 0);
    EXPECT_TRUE(has(run.err, "LeakSanitizer: detected memory leaks")) << run.err;
}

TEST(SanitizerSettings, AnAddressErrorEndsInAbort)
{
    const ProbeRun run = runProbeWithoutEnvironment("overflow");
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(has(run.err, "heap-buffer-overflow")) << run.err;
    EXPECT_TRUE(run.crashed) << "abort_on_error: the exit is abort()'s signal, not an exit code " << run.exitCode;
    EXPECT_FALSE(has(run.out, "done"));
}

TEST(SanitizerSettings, UndefinedBehaviourStopsTheProgramWithItsStack)
{
    const ProbeRun run = runProbeWithoutEnvironment("undefined");
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(has(run.err, "runtime error")) << run.err;
    EXPECT_TRUE(has(run.err, "    #0 ")) << "print_stacktrace: the report shows the stack\n" << run.err;
    EXPECT_TRUE(run.crashed || run.exitCode != 0);
    EXPECT_FALSE(has(run.out, "done"));
}

}  // namespace
