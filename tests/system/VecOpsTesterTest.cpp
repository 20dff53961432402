// The vector layer's tester (it doubles as the accuracy check of the kit against plain loops)
// and the benchmarks built on it.

#include "engine/signal/pitch/PitchCache.h"
#include "system/check/CpuBenchmark.h"
#include "system/check/VecOpsTester.h"

#include "kit/VecOps.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace VecOpsTesterTestDetail {

using FloatTester = VecOpsTesterFloat<VecOps_Base, VecOps_Ipp, FloatVector>;
using DoubleTester = VecOpsTesterDouble<VecOps_Base, VecOps_Ipp, DoubleVector>;

// Exposes single test methods so their vectors can be looked at after one case.
template <class Tester>
struct Probe : Tester {
    using Tester::testMove;
    using Tester::testRealToComplex;
    using Tester::testPowerSpectrum;
};

// Runs every case with a fixed seed of 42 and two repetitions, so the inputs are the same in each
// run. The trace goes to the caller's stream, which several runs may share.
template <class Tester>
std::map<std::string, typename Tester::Result> runQuietly(int length, std::ostringstream& trace)
{
    Tester tester;
    tester.trace = &trace;
    tester.run(length, 42, 2);
    std::map<std::string, typename Tester::Result> byName;
    for (const auto& r : tester.results)
        byName[r.name] = r; // the second "mean std dev" replaces the first
    return byName;
}

// Largest difference allowed between the plain loops and the kit, by case name; relative to the
// values' size for the element functions (inputs up to 10, cosh up to e^8).
double tolerance(const std::string& name, bool isDouble)
{
    // This is the base error for one element, multiplied by the factor of the case. For "sum" the
    // factor of 100 allows 2e-4 with floats and 1e-10 with doubles, since rounding errors add up
    // over the vector.
    const double eps = isDouble ? 1e-12 : 2e-6;
    static const std::map<std::string, double> scale = {
        {"sum", 100}, {"dotProduct", 100}, {"mean std dev", 100}, {"cosh inline", 3000},
        {"cosh non-inline", 3000}, {"exp inline", 4}, {"exp non-inline", 4}, {"square inline", 200},
        {"square non-inline", 200}, {"divide vectors non-inline", 1e4}, {"ln inline", 4}, {"ln non-inline", 4},
        {"magnitude", 2}, {"powerspectrum", 2}, {"squareRoot inline", 4}, {"squareRoot non-inline", 4},
        {"acosh inline", 4}, {"acosh non-inline", 4}, {"acos inline", 4}, {"acos non-inline", 4},
        {"sin inline", 2}, {"sin non-inline", 2}, {"cos inline", 2}, {"cos non-inline", 2},
        {"divide constant inline", 2}, {"slope", 60}, {"add product of vectors", 2},
    };
    // The results are whole numbers, so this limit is absolute and skips the base error. For x =
    // 0.5 one side truncates 16383.5 to 16383 and the other gives 16384, a difference of 1.
    if (name == "floats to short conversion")
        return 2.0; // 32767 x truncated against 32768 x rounded to nearest
    // At the largest short, 32767, the two scales give 1 and about 0.99997, which is well inside
    // this limit.
    if (name == "short to float conversion")
        return 2e-4; // 1/32767 against 2^-15
    // A name missing from the table gets the factor 1, so a new case is held to the strictest
    // limit until it is given an entry.
    const auto it = scale.find(name);
    return eps * (it == scale.end() ? 1.0 : it->second);
}

TEST(VecOpsTester, EveryCaseOfBothTypesAgreesWithinItsTolerance)
{
    std::ostringstream trace;
    const auto floats = runQuietly<FloatTester>(77, trace);
    const auto doubles = runQuietly<DoubleTester>(77, trace);
    // The testers share 65 names. The floats add the two conversions, which makes 67; the doubles
    // add "mean std dev", which makes 66.
    EXPECT_EQ(floats.size(), 67u);
    EXPECT_EQ(doubles.size(), 66u); // "mean std dev" twice under one name
    EXPECT_EQ(floats.count("mean std dev"), 0u);
    EXPECT_EQ(doubles.count("floats to short conversion"), 0u);
    auto check = [](const auto& list, bool isDouble) {
        for (const auto& [name, r] : list) {
            SCOPED_TRACE(name + (isDouble ? " (double)" : " (float)"));
            EXPECT_LE(r.maxErr, tolerance(name, isDouble));
            // A mean of absolute errors cannot exceed their maximum, so this checks the
            // bookkeeping and not the kit.
            EXPECT_LE(r.avgErr, r.maxErr);
            EXPECT_GE(r.timeC, 0.0);
            EXPECT_GE(r.timeVec, 0.0);
        }
    };
    check(floats, false);
    check(doubles, true);
    // Exact cases: copies, extremes with their indices, sign clearing.
    for (const char* exact : {"move forward", "move backward", "reverse in-place", "reverse out-of-place",
                              "minMaxIndex-rand", "minMaxIndex-linForward", "minMaxIndex-linReverse",
                              "maxIndex-linReverse", "abs inline", "complexToReal noImag", "maxEvery"})
        EXPECT_EQ(floats.at(exact).maxErr, 0.0) << exact;
    // The two sides convert on different scales: they never agree exactly.
    EXPECT_GE(floats.at("floats to short conversion").maxErr, 1.0);
    // Each test method but the mean announces itself once per tester; the float tester's
    // conversion too.
    const std::string t = trace.str();
    EXPECT_NE(t.find("VecOpsTester<VecOps_Base, VecOps_Ipp, float, AlignedVector<float>>::testMove\n"),
              std::string::npos);
    EXPECT_EQ(t.find("::testMeanStdDev"), std::string::npos);
    // Both testers wrote to the same stream, so the line feeds add up: 20 from the floats and 19
    // from the doubles. Any other output to the trace would break the count.
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 20 + 19);
}

// fillRandom starts again from the seed on each call, so a second fill gives the same srcA. Within
// one fill the sequence runs on, which is why srcB differs from srcA.
TEST(VecOpsTester, RandomInputsFollowTheSeedAndErrorsAreMaximumAndMean)
{
    FloatTester a;
    a.length = 16;
    a.fillRandom(-1, 1);
    const FloatVector first = a.srcA;
    a.fillRandom(-1, 1);
    EXPECT_EQ(a.srcA, first);
    EXPECT_NE(a.srcB, first);
    for (float x : a.srcC) {
        EXPECT_GE(x, -1.f);
        EXPECT_LT(x, 1.f);
    }
    // The plain and the vector side get copies of the same sources, so a case that works in place
    // starts from equal data on both sides.
    EXPECT_EQ(a.cA, a.srcA);
    EXPECT_EQ(a.vecC, a.srcC);
    a.seed = 43;
    a.fillRandom(-1, 1);
    EXPECT_NE(a.srcA, first);

    DoubleTester d;
    d.addResult("same", 1, 1, DoubleVector{1, 2}, DoubleVector{1, 2});
    // The differences are 0.5 and 0, so the maximum is 0.5 and the mean 0.25. These values are
    // exact in binary, which allows comparing without a tolerance.
    d.addResult("half", 1, 1, DoubleVector{1, 2}, DoubleVector{1.5, 2});
    ASSERT_EQ(d.results.size(), 2u);
    EXPECT_EQ(d.results[0].maxErr, 0.0);
    EXPECT_EQ(d.results[0].avgErr, 0.0);
    EXPECT_EQ(d.results[1].maxErr, 0.5);
    EXPECT_EQ(d.results[1].avgErr, 0.25);
}

TEST(VecOpsTester, ResultLinesLineUpTheirColons)
{
    using R = FloatTester::Result;
    QString text;
    QTextStream out(&text);
    // An empty list has no longest name to align to and must print nothing.
    FloatTester::printResults({}, out);
    out.flush();
    EXPECT_TRUE(text.isEmpty());
    FloatTester::printResults({R{"sum", 12.5, 2.5, 0.0, 1.5e-7}, R{"add vectors", 1.0, 0.0, 0.25, 0.125}}, out);
    out.flush();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Two results give three pieces, because the second line ends with a line feed too.
    ASSERT_EQ(lines.size(), 3);
    // "sum" is padded to the eleven characters of "add vectors", the longest name in the list. The
    // ratio is the plain time divided by the vector time, 12.5 / 2.5 = 5.
    EXPECT_EQ(lines[0], QStringLiteral("sum        : C:   12.500ms Vec:    2.500ms ( 5.00x ) maxErr: 0 avgErr: 1.5e-07"));
    // A vector time of zero makes the floating-point division infinite, and the line must print
    // that instead of failing.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("add vectors: C:    1.000ms Vec:    0.000ms (  inf")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("x ) maxErr: 0.25 avgErr: 0.125")));
}

TEST(VecOpsTester, CasesLookAtTheRightElements)
{
    std::ostringstream trace;
    Probe<FloatTester> p;
    p.trace = &trace;
    p.repetitions = 1;
    p.length = 77;
    p.testMove();
    // Two results show that both moves ran. The vectors still hold what the second one left, which
    // the next checks rely on.
    ASSERT_EQ(p.results.size(), 2u);
    // After "move backward" the first 67 are 10..76 and the last ten keep their values.
    EXPECT_EQ(p.cA[0], 10.f);
    // The block moves down by ten places, so element k holds k + 10 up to element 66. Element 67
    // is the first one not overwritten and keeps 67.
    EXPECT_EQ(p.cA[66], 76.f);
    EXPECT_EQ(p.cA[67], 67.f);
    // Results pile up across calls, so they are cleared to show that a length of 19 is too short
    // for the move cases to record anything.
    p.results.clear();
    p.length = 19;
    p.testMove();
    EXPECT_TRUE(p.results.empty());

    p.length = 77;
    p.testRealToComplex();
    // Complex values are stored as real and imaginary parts in turn, so 77 of them take 154
    // floats. Element 5 has its imaginary part at 2 * 5 + 1 = 11.
    EXPECT_EQ(p.cC.size(), 154u); // the complex vector the last case read
    EXPECT_EQ(p.cC[11], 5.2f);
    EXPECT_EQ(p.cA[5], 5.1f); // "complexToReal with imag" gives the real parts back
    p.testPowerSpectrum();
    // Two floats make one complex value, and 77 / 2 rounds down to 38, leaving the odd last float
    // out.
    EXPECT_EQ(p.cB.size(), 38u);
    EXPECT_EQ(p.vecB.size(), 38u);

    // A short vector: every method still runs, "move" records nothing.
    FloatTester shortRun;
    shortRun.trace = &trace;
    shortRun.run(12, 42, 1);
    // These are the 67 float results less the two that "move" leaves out for a short vector.
    EXPECT_EQ(shortRun.results.size(), 65u);
}

// Collects the benchmark's output and answers its question whether to go on. Once running turns
// false it stays so until a test sets it again.
class Recorder : public CpuBenchmark::Client
{
public:
    QStringList texts;
    bool running = true;
    QString stopAfter;       // once a text starts with this, false (a cancel seen there)
    void addText(const QString& text) override
    {
        texts << text;
        // Every text starts with an empty string, so without the first test an unset stopAfter
        // would cancel at the first text.
        if (!stopAfter.isEmpty() && text.startsWith(stopAfter))
            running = false;
    }
    bool isRunning() override { return running; }
};

// Gives each test its own home folder, so saved tables never land in the user's documents and file
// names start afresh. The folder is declared first and thus removed last, after the benchmark and
// its client are gone.
class Documents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        oldHome = qgetenv("HOME");
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        // Qt looks up the Documents folder in a file under the configuration folder. With an empty
        // one it falls back to Documents in the home folder, which is the path that folder()
        // expects.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("config"));
        benchmark.client = &client;
        benchmark.resultsSubfolder = QStringLiteral("Quorindel_Benchmark");
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    QString folder() const { return home.filePath(QStringLiteral("Documents/Quorindel_Benchmark")); }

    QTemporaryDir home;
    QByteArray oldHome, oldConfig;
    Recorder client;
    CpuBenchmark benchmark;
};

// Reads a saved table with an independent library, so a mistake in the writer cannot hide behind a
// matching reader. The path reaches the script as sys.argv[1]. A failure comes back as text, so
// the caller's comparison prints the reason.
QString readBack(const QString& path, const QString& script)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QStringLiteral("error: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

TEST_F(Documents, TheVectorBenchmarkSavesItsTablesAndNeverOverwrites)
{
    benchmark.vecOpsRepetitions = 1;
    benchmark.runVecOpsBenchmark();
    // Each of the three lengths 77, 128 and 512 gives a float and a double text, and the last text
    // names the saved file.
    ASSERT_EQ(client.texts.size(), 7);
    EXPECT_TRUE(client.texts[0].startsWith(QStringLiteral("Running float tests for length 77:\n")));
    EXPECT_TRUE(client.texts[1].startsWith(QStringLiteral("Running double tests for length 77:\n")));
    EXPECT_TRUE(client.texts[5].startsWith(QStringLiteral("Running double tests for length 512:\n")));
    // One heading, 67 results and a closing empty line.
    EXPECT_EQ(client.texts[0].count(QLatin1Char('\n')), 1 + 67 + 1);
    const QString path = folder() + QStringLiteral("/VecOpsBenchmark.xlsx");
    EXPECT_EQ(client.texts[6], QStringLiteral("Saved results to '%1'\n").arg(path));
    EXPECT_EQ(benchmark.lastSavedFile, path);

    // First table: header, 68 rows, a blank row; the "mean std dev" case table has zero float
    // columns, the conversions' tables zero double columns.
    const QString read = readBack(path, QStringLiteral(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "rows = list(ws.iter_rows(values_only=True))\n"
        "print('|'.join(str(v) for v in rows[0][:7]))\n"
        "print(rows[68][0], rows[69][0], rows[70][0])\n"
        "heads = [k for k, r in enumerate(rows) if r[0] == 'Length']\n"
        "print(len(heads))\n"
        "names = sorted(r[0] for r in rows[1:69])\n"
        "k = heads[names.index('mean std dev')]\n"
        "print(rows[k + 1][:5])\n"
        "k = heads[names.index('floats to short conversion')]\n"
        "print(rows[k + 3][:5][0], rows[k + 3][3], rows[k + 3][4])\n"));
    const QStringList lines = read.split(QLatin1Char('\n'));
    // A script that failed gives too few lines, so the test stops here and shows the error text
    // before any index is used.
    ASSERT_GE(lines.size(), 5) << read.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("length: 77|C-float|Vec-float|ratio-float|C-double|Vec-double|ratio-double"));
    // Row 0 is the header, so row 68 is the last case. "mean std dev" comes after all the float
    // names because only the double tester has it. The table for the next length starts after the
    // blank row.
    EXPECT_EQ(lines[1], QStringLiteral("mean std dev None length: 128"));
    // There is one table for each case name: the 65 shared ones, two from the floats and one from
    // the doubles.
    EXPECT_EQ(lines[2], QStringLiteral("68"));
    // The script finds a case's table by the name's place in sorted order, so the case tables must
    // be saved in that order. The row under the heading is for length 77.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("(77, 0, 0, "))) << lines[3].toStdString();
    // Three rows below the heading is the third length, 512.
    EXPECT_EQ(lines[4], QStringLiteral("512 0 0"));

    client.texts.clear();
    benchmark.runVecOpsBenchmark();
    ASSERT_EQ(client.texts.size(), 7);
    // The name is taken by the first run, so the second gets the suffix _1.
    EXPECT_EQ(client.texts[6],
              QStringLiteral("Saved results to '%1'\n").arg(folder() + QStringLiteral("/VecOpsBenchmark_1.xlsx")));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(Documents, AFolderThatCannotBeWrittenSavesNothingButEveryTextArrives)
{
    QFile blocker(home.filePath(QStringLiteral("Documents")));
    // A plain file under this name keeps the folder from being created, whatever rights the user
    // running the tests has.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    benchmark.vecOpsRepetitions = 1;
    benchmark.runVecOpsBenchmark();
    // The six result texts still arrive. The seventh, which would name the saved file, does not.
    EXPECT_EQ(client.texts.size(), 6);
    EXPECT_TRUE(benchmark.lastSavedFile.isEmpty());

    client.texts.clear();
    RngBenchmark rng(&benchmark);
    client.running = false; // cancelled after the first size: nothing saved
    rng.run();
    // The client already says stop, yet the first size is still measured, so the question is asked
    // after a size and not before it. 64 * 81920 is 5242880 samples, the same total as 2 * 2621440
    // for the largest size.
    EXPECT_EQ(client.texts.first(), QStringLiteral("RNG Benchmark for 64 samples (81920 iterations):\n"));
    EXPECT_EQ(client.texts.last(), QStringLiteral("\n"));
    EXPECT_FALSE(client.texts.join(QString()).contains(QStringLiteral("Saved")));
}

TEST_F(Documents, TheRandomNumberBenchmarkTimesEveryKindAndSavesItsTable)
{
    RngBenchmark rng(&benchmark);
    rng.run();
    const QString all = client.texts.join(QString());
    EXPECT_TRUE(all.contains(QStringLiteral("RNG Benchmark for 2621440 samples (2 iterations):\n")));
    for (const char* line : {"  Std-float: ", "  MTRand-double: ", "  IPP-float: "})
        EXPECT_TRUE(all.contains(QString::fromLatin1(line))) << line;
    const QString path = folder() + QStringLiteral("/rngBenchmark.xlsx");
    ASSERT_EQ(client.texts.last(), QStringLiteral("Saved results to '%1'\n").arg(path));
    const QString read = readBack(path, QStringLiteral(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "rows = [r for r in ws.iter_rows(values_only=True) if r[0] is not None or r[1] is not None]\n"
        "print(len(rows), '|'.join(str(v) for v in rows[0][1:7]), rows[1][0], rows[9][0])\n"
        "print(all(isinstance(v, float) and v > 0 for r in rows[1:10] for v in r[1:7]))\n"));
    // The ten rows are the header and nine sizes, from 64 to 2621440. The script drops blank rows
    // first. Times vary from run to run, so they are only checked to be positive numbers.
    EXPECT_EQ(read, QStringLiteral("10 Std-float|MTRand-float|IPP-float|Std-double|MTRand-double|IPP-double 64 2621440\nTrue"));
    // The table has six kinds, so 7 lies outside their range and must give a name instead of
    // reading past the end.
    EXPECT_EQ(RngBenchmark::kindName(7), QStringLiteral("Unknown"));
}

TEST_F(Documents, FftBenchmarksTimeEverySizeAndCompareDoubleWithFloat)
{
    benchmark.fftTestFile = home.filePath(QStringLiteral("samples/fft.wav"));
    benchmark.fftTestSeconds = 3.5; // just over the largest size

    // The sound file must not exist after this run, so the check for a client has to come before
    // the file is prepared. It uses the same path as the real benchmark, which has not run yet.
    CpuBenchmark idle; // no client: nothing prepared, printed or saved
    idle.fftTestFile = benchmark.fftTestFile;
    idle.runFftBenchmark();
    EXPECT_FALSE(QFile::exists(benchmark.fftTestFile));

    // Double precision first: no float times to compare with, the lines end with a blank.
    benchmark.runFftBenchmarkDouble();
    const QString first = client.texts.join(QString());
    EXPECT_TRUE(first.contains(QStringLiteral("FFT_d Benchmark for 131072 points: \n")));
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("\niF_d: [0-9.e-]+ ms / FFT \n"))))
        << first.toStdString();
    client.texts.clear();
    benchmark.runFftBenchmark();
    // The double run has already created the sound, so this run loads it. Both precisions
    // therefore work on the same samples.
    EXPECT_EQ(client.texts.first(), QStringLiteral("Loading existing file '%1'.\n").arg(benchmark.fftTestFile));
    const QString path = folder() + QStringLiteral("/fftBenchmark.xlsx");
    ASSERT_EQ(client.texts.last(), QStringLiteral("Saved results to '%1'\n").arg(path));
    EXPECT_TRUE(client.texts.contains(QStringLiteral("Round-trip FFT: \n")));
    const QString read = readBack(path, QStringLiteral(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "rows = [r for r in ws.iter_rows(values_only=True) if any(v is not None for v in r)]\n"
        "print(len(rows), '|'.join(str(v) for v in rows[0][1:5]), rows[1][0], rows[7][0])\n"
        "print(all(isinstance(v, float) and v > 0 for r in rows[1:8] for v in r[1:5]))\n"));
    // Eight rows are the header and the seven powers of two from 2048 to 131072.
    EXPECT_EQ(read, QStringLiteral("8 iF-fwd|iA-fwd|iF-rtrip|iA-rtrip 2048 131072\nTrue"));

    client.texts.clear();
    benchmark.runFftBenchmarkDouble();
    // The benchmark object keeps the float times of the run before, so each line can now end with
    // the ratio to them.
    EXPECT_TRUE(client.texts.join(QString()).contains(QRegularExpression(QStringLiteral("iA_d: [0-9.e-]+ ms / FFT \\([0-9.e-]+x float\\)\n"))));
    EXPECT_EQ(client.texts.last(),
              QStringLiteral("Saved results to '%1'\n").arg(folder() + QStringLiteral("/fftBenchmark_d_1.xlsx")));
}

TEST_F(Documents, ACancelledFftBenchmarkEndsWithinItsSizeAndAShortSoundIsReported)
{
    benchmark.fftTestFile = home.filePath(QStringLiteral("fft.wav"));
    benchmark.fftTestSeconds = 1.0; // shorter than the two largest sizes
    // Cancelled while the size 16384 is measured: nothing of it or later is reported or saved.
    client.stopAfter = QStringLiteral("FFT Benchmark for 16384 points");
    benchmark.runFftBenchmark();
    const QString all = client.texts.join(QString());
    EXPECT_TRUE(all.contains(QStringLiteral("FFT Benchmark for 8192 points: \n")));
    EXPECT_EQ(client.texts.last(), QStringLiteral("FFT Benchmark for 16384 points: \n"));
    EXPECT_FALSE(all.contains(QStringLiteral("32768 points")));
    // Checked before the second run below, which is allowed to finish and does save its table.
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/fftBenchmark.xlsx")));

    client.texts.clear();
    // The recorder never turns running back on by itself, and the old stopAfter would cancel this
    // run at the same place.
    client.running = true;
    client.stopAfter.clear();
    benchmark.runFftBenchmark();
    const QString whole = client.texts.join(QString());
    // A sound shorter than the transform is reported as a line of the output. It does not end the
    // benchmark, and the table is still saved.
    EXPECT_TRUE(whole.contains(QStringLiteral("iF: test sound too short\n")));
    EXPECT_TRUE(whole.contains(QStringLiteral("Saved results to")));
}

TEST_F(Documents, ThePitchBenchmarkRecalculatesFromMemoryAndFromTheFile)
{
    benchmark.pitchTestFile = home.filePath(QStringLiteral("pitch.wav"));
    benchmark.pitchTestSeconds = 1.0;
    // The thread counts tried are 1 and 2. Each is measured from memory and from the file, which
    // makes four recalculations in all.
    benchmark.threadLimit = 2;
    benchmark.runPitchCacheBenchmark();
    const QString all = client.texts.join(QString());
    // One match comes from memory and one from the file. Each group takes its own single-thread
    // time as the reference, so the speed there is exactly 1.00.
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Recalculated pitch with 1 threads in [0-9.e-]+s \\(Speed=1.00x\\)\\.\n"))), 2)
        << all.toStdString();
    EXPECT_EQ(all.count(QStringLiteral("Recalculated pitch with 2 threads in ")), 2);
    // From memory every worker reads the sound directly, from the file each through its own
    // read cache; afterwards the workers of every other cache use read caches again.
    EXPECT_EQ(benchmark.pitchCachedReaders, (std::vector<int>{0, 0, 1, 2}));
    // The switch is static and shared by all caches, so the benchmark must restore it after the
    // runs from memory.
    EXPECT_TRUE(PitchCache::workersUseReadCache);
    const QString path = folder() + QStringLiteral("/pitchCacheBenchmark.xlsx");
    ASSERT_EQ(client.texts.last(), QStringLiteral("Saved results to '%1'\n").arg(path));
    const QString read = readBack(path, QStringLiteral(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "rows = [r for r in ws.iter_rows(values_only=True) if any(v is not None for v in r)]\n"
        "print(len(rows), rows[0][0], rows[0][6], rows[1][0], rows[2][0], round(rows[1][2], 2), round(rows[1][3], 2),"
        " round(rows[1][6], 2), rows[1][1] > 0, rows[1][4] > 0)\n"));
    // Three rows are the header and one for each thread count. The measured columns 1 and 4 differ
    // on each machine and are only checked to be above zero.
    EXPECT_EQ(read, QStringLiteral("3 Threads efficiency-fileManager 1 2 1 10 10 True True"))
        << read.toStdString();
}

} // namespace VecOpsTesterTestDetail
