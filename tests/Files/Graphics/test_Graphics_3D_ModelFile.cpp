// The model text file (version 100) against model3d_file.py, which writes and
// reads it on its own: saved bytes equal Python's, files Python writes with
// LF, CR LF, NUL bytes and short lines load to what Python reads, the cases
// of short and damaged files, and the same bytes under a locale with a
// decimal comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_3D_Model.h"
#include "ModelCommands.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

using modeltest::Cmd;

namespace {

// Checks C3DModel's saving and loading by doing the same work twice, once in the class and once in
// a Python script run as a child process. A list of Source entries feeds both sides: Model turns
// it into commands, and Json into the script's input. For loading, the same bytes go to the model
// and to PythonRead, and ExpectSame compares the two command lists. Some tests instead use literal
// text or a save and reload within the class. Num and strtod follow the C locale, so the exchange
// with Python has to run while the decimal mark is a point.
std::string Script() { return support::SourceDir() + "/tests/Files/Graphics/model3d_file.py"; }

// 17 significant digits bring a double back exactly, so the script starts from the same number as
// the C++ side: 0.1 becomes 0.10000000000000001. The longest result, with sign and exponent, is
// well under 40 characters.
std::string Num(double d) {
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", d);
    return t;
}

// Commands as model3d_file.py takes them, from the values given to Cmd.
struct Source {
    int32_t kind;
    std::vector<double> values;
};
std::string Json(const std::vector<Source>& s) {
    std::string j = "[";
    for (size_t i = 0; i < s.size(); ++i) {
        j += (i ? ", " : "") + std::string("{\"kind\": ") + std::to_string(s[i].kind) + ", \"values\": [";
        for (size_t k = 0; k < s[i].values.size(); ++k) {
            const double v = s[i].values[k];
            // A whole number in an integer slot is written as a JSON integer, so 0xFFFFFF goes out
            // as 16777215. The floor test keeps a fractional value from being cut silently by the
            // cast below.
            const bool integer = Model3D_IsIntegerValue(s[i].kind, int(k)) && v == std::floor(v);
            j += (k ? ", " : "") + (integer ? std::to_string(static_cast<long long>(v)) : Num(v));
        }
        j += "]}";
    }
    return j + "]";
}
// Returns the address of one static model that is refilled on each call, so a later call changes
// what an earlier pointer shows. Callers take SaveText() from it at once and keep the string.
C3DModel* Model(const std::vector<Source>& s) {
    static C3DModel model;
    model.Clear();
    for (const Source& c : s) {
        ModelCommand m;
        m.kind = c.kind;
        for (size_t k = 0; k < c.values.size(); ++k) {
            if (Model3D_IsIntegerValue(c.kind, int(k)))
                m.SetI(int(k), static_cast<int32_t>(c.values[k]));
            else
                m.SetF(int(k), static_cast<float>(c.values[k]));
        }
        model.AddCommand(m);
    }
    return &model;
}

// Every kind, negative and large values, colours and the shapes' integers.
const std::vector<Source> kCommands = {
    {0, {4}},
    {1, {}},
    {2, {1, 2, 3}},
    {3, {-1.25, 2.5, 1e6, 0xFFFFFF, 0.5}},
    {4, {0.1, 0.2, 0.3, 0.33333, 0.99999}},
    {5, {-12345.678, 5, 6, 0.125, 1, 0x102030, 1}},
    {6, {7, 8, 9, 0, 0, -1}},
    {7, {1, 1, 1, 0.57735, 0.57735, 0.57735, 255, 0.75}},
    {8, {3, 2, 1, 1, 0, 0, 2.5, -3.5}},
    {9, {0, 0, 0, 0, 1, 0, 0.5, 0.5, 0x00FF00, 0.2}},
    {10, {-3.5, 2, 0.25, 7, 9.75, 12, 1.5, 2}},
    {11, {-10, -6, 0, 14, 18, 25, 1, 1, 1, 24}},
    {12, {-2, 3, -1, 9, 17, 40, 2, 1, 0, 13}},
    {13, {-20, -10, -5, 30, 15, 45, 1, 1, 32}},
    {14, {1.5, -2, 0, 11, 7.25, 30, 1, 1}},
    {15, {-4, 0, 3, 20, 15, -9.5, 1, 1}},
    {99, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
};

std::string PythonWrite(const std::vector<Source>& s) {
    const RunResult r = RunProgramWithInput(support::Python(), Script() + " write", Json(s));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // stand in a function that returns a string. After a failure the caller still gets whatever
    // the script printed.
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
}

// What model3d_file.py reads from the bytes: ok, then the commands.
struct Read {
    bool ok = false;
    // One entry per command, kept as words: the kind at index 0, then value k at index k + 1.
    std::vector<std::vector<std::string>> commands;
};
Read PythonRead(const std::string& bytes) {
    const RunResult r = RunProgramWithInput(support::Python(), Script() + " read", bytes);
    EXPECT_EQ(r.code, 0) << r.out;
    Read out;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    out.ok = line == "ok";
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        out.commands.push_back(w);
    }
    return out;
}

// The model's commands equal Python's reading: kinds, integer slots and the
// exact float32 values.
void ExpectSame(const C3DModel& m, const Read& want, const std::string& what) {
    // The ASSERTs below leave only this helper; the calling test goes on with its next case.
    const std::vector<ModelCommand>& got = m.Commands();
    ASSERT_EQ(got.size(), want.commands.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        const std::vector<std::string>& w = want.commands[i];
        // The kind and ten values make 11 words. The check comes first because w is indexed up to
        // k + 1 below.
        ASSERT_EQ(w.size(), 11u) << what << " " << i;
        EXPECT_EQ(got[i].kind, std::stoi(w[0])) << what << " command " << i;
        for (int k = 0; k < kModelValues; ++k) {
            if (Model3D_IsIntegerValue(got[i].kind, k)) {
                EXPECT_EQ(got[i].I(k), std::stoll(w[k + 1])) << what << " command " << i << " value " << k;
            } else {
                // The float widens to double without rounding, so == demands the exact float32
                // value. NaN differs from itself and needs its own test, which the "nan" case
                // below relies on.
                const double model = std::strtod(w[k + 1].c_str(), nullptr), value = got[i].F(k);
                EXPECT_TRUE(value == model || (std::isnan(value) && std::isnan(model)))
                    << what << " command " << i << " value " << k << ": " << value << " model " << w[k + 1];
            }
        }
    }
}

// The length is passed explicitly, so NUL bytes inside the text reach the loader instead of ending
// it.
bool LoadBytes(C3DModel* m, const std::string& bytes) {
    return m->LoadData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
}

class ModelFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the six X characters in place.
        char dir[] = "/tmp/quill_model_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        // Runs even when SetUp failed; dir_ is then empty and the command names nothing to remove.
        const int rc = std::system(("rm -rf '" + dir_ + "'").c_str());
        (void)rc;
    }
    std::string dir_;
};

TEST_F(ModelFileTest, ASavedModelEqualsPythonsBytes) {
    const std::string mine = Model(kCommands)->SaveText();
    const std::string python = PythonWrite(kCommands);
    EXPECT_EQ(mine, python);
    // A vertex at (1, 2, 3): the kind, then ten fields of 11 characters.
    C3DModel one;
    one.AddCommand(Cmd(MODEL_VERTEX, {1, 2, 3}));
    // Three fields here and seven zeros from the loop make the ten values; each is five spaces and
    // six characters, such as "     1.0000".
    std::string line = "2     1.0000     2.0000     3.0000";
    for (int i = 0; i < 7; ++i) line += "     0.0000";
    EXPECT_EQ(one.SaveText(), "100\r\n1\r\n" + line + "\r\n");
    C3DModel empty;
    EXPECT_EQ(empty.SaveText(), "100\r\n0\r\n");
}

TEST_F(ModelFileTest, FilesPythonWritesLoadToWhatPythonReads) {
    const RunResult r = RunProgramWithInput(support::Python(), Script() + " variants",
                                            "{\"commands\": " + Json(kCommands) + ", \"dir\": \"" + dir_ + "\"}");
    ASSERT_EQ(r.code, 0) << r.out;
    std::istringstream names(r.out);
    int files = 0;
    // The variants are held against this reading of the saved text, not against kCommands, because
    // the text form rounds: a vertex field has four decimals.
    const Read original = PythonRead(PythonWrite(kCommands));
    ASSERT_EQ(original.commands.size(), kCommands.size());
    for (std::string name; std::getline(names, name);) {
        const std::string path = dir_ + "/" + name + ".txt";
        // Binary mode keeps CR and NUL bytes as they are, so Python is given the very bytes that
        // Load finds in the file.
        std::ifstream f(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        C3DModel m;
        EXPECT_TRUE(m.Load(path.c_str())) << name;
        const Read want = PythonRead(bytes);
        EXPECT_TRUE(want.ok) << name;
        ExpectSame(m, want, name);
        // Every variant holds the same commands as the plain file.
        EXPECT_EQ(want.commands, original.commands) << name;
        ++files;
    }
    // Without this count, a script that printed no names would let the loop pass with nothing
    // compared.
    EXPECT_EQ(files, 5);
}

TEST_F(ModelFileTest, ShortDamagedAndOddFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        size_t commands;
    };
    // The count line is an upper limit: 2147483647 followed by one vertex line gives one command.
    // The case of terminators alone passes its length of 5, since a string built from the bare
    // literal would stop at the first NUL.
    const Case cases[] = {
        {"a short line keeps the line before's values", "100\r\n2\r\n7 9 8 7 6 5 4 3 2 1 0\r\n3 1 2 3 255\r\n", true, 2},
        {"first line 99", "99\r\n1\r\n2 1 2 3 0 0 0 0 0 0 0\r\n", false, 0},
        {"first line 100 with more", "1000\r\n0\r\n", false, 0},
        {"no count line", "100\r\n", true, 0},
        {"a count of 0", "100\n0\n2 1 2 3\n", true, 0},
        {"a negative count", "100\n-5\n2 1 2 3\n", true, 0},
        {"a count of 2^31 - 1 over three lines", "100\n2147483647\n2 1 2 3\n", true, 1},
        {"a count beyond 64 bits", "100\n99999999999999999999999\n2 1 2 3\n2 4 5 6\n", true, 2},
        {"fewer lines than the count", "100\r\n5\r\n2 1 2 3\r\n2 4 5 6\r\n", true, 2},
        {"an empty file", "", false, 0},
        {"only terminators", std::string("\r\n\0\0\n", 5), false, 0},
        {"garbage lines keep the values", "100\n3\n11 1 2 3 4 5 6 7 8 0.9 24.7\nxyz\n-\n", true, 3},
        {"huge and odd numbers", "100\n2\n3 1e39 -1e39 nan 1e10 inf\n13 1 2 3 4 5 6 7 8 -3e9\n", true, 2},
    };
    for (const Case& c : cases) {
        C3DModel m;
        // A command is put in beforehand, so the expected count of 0 also shows that a refused
        // load drops the old contents.
        m.AddCommand(Cmd(MODEL_VERTEX, {1, 1, 1}));
        EXPECT_EQ(LoadBytes(&m, c.bytes), c.ok) << c.what;
        EXPECT_EQ(m.Commands().size(), c.commands) << c.what;
        const Read want = PythonRead(c.bytes);
        EXPECT_EQ(want.ok, c.ok) << c.what;
        ExpectSame(m, want, c.what);
    }
    // The case of the short line: a vertex at (1, 2, 3), colour 255, and the
    // line before's values for the rest.
    C3DModel m;
    // Relies on the short line being the first case; keep it at index 0.
    ASSERT_TRUE(LoadBytes(&m, cases[0].bytes));
    const ModelCommand& v = m.Commands()[1];
    EXPECT_EQ(v.kind, MODEL_VERTEX_COLOUR);
    EXPECT_EQ(v.F(0), 1);
    EXPECT_EQ(v.F(1), 2);
    EXPECT_EQ(v.F(2), 3);
    EXPECT_EQ(v.I(3), 255);
    // The first line's values are 9 8 7 6 5 4 3 2 1 0. The second line replaces slots 0 to 3 with
    // 1 2 3 255, so slot 4 still holds 5 and slot 9 still holds 0.
    EXPECT_EQ(v.F(4), 5);
    EXPECT_EQ(v.F(9), 0);
    // A missing file: false, and the model is emptied all the same.
    m.AddCommand(Cmd(MODEL_VERTEX, {1, 1, 1}));
    EXPECT_FALSE(m.Load((dir_ + "/none.txt").c_str()));
    EXPECT_TRUE(m.Commands().empty());
    EXPECT_FALSE(m.Load(dir_.c_str())) << "a folder";
}

TEST_F(ModelFileTest, ACylinderKeepsItsClosedFlagAndSteps) {
    C3DModel m;
    m.AddCommand(Cmd(MODEL_CYLINDER, {0, 0, 0, 10, 10, 20, 1, 2, 1, 17}));
    m.AddCommand(Cmd(MODEL_CONE, {0, 0, 0, 10, 10, 20, 1, 2, 0, 128}));
    // The ellipsoid has its steps in slot 8, where the cylinder and the cone have the closed flag;
    // their steps are in slot 9.
    m.AddCommand(Cmd(MODEL_ELLIPSOID, {0, 0, 0, 1, 1, 1, 1, 1, 5}));
    C3DModel back;
    ASSERT_TRUE(LoadBytes(&back, m.SaveText()));
    ASSERT_EQ(back.Commands().size(), 3u);
    EXPECT_EQ(back.Commands()[0].I(8), 1);
    EXPECT_EQ(back.Commands()[0].I(9), 17);
    EXPECT_EQ(back.Commands()[1].I(8), 0);
    EXPECT_EQ(back.Commands()[1].I(9), 128);
    EXPECT_EQ(back.Commands()[2].I(8), 5);
    EXPECT_EQ(back.SaveText(), m.SaveText());
}

TEST_F(ModelFileTest, TruncatedFilesLoadWhatTheirWholeLinesHold) {
    const std::string whole = Model(kCommands)->SaveText();
    // Every cut up to 40 bytes covers the first line, the count line and the start of the first
    // command. After that, steps of 97 fall at shifting places within lines; a vertex line is 113
    // bytes with its CR LF.
    for (size_t n = 0; n <= whole.size(); n += (n < 40 ? 1 : 97)) {
        const std::string part = whole.substr(0, n);
        C3DModel m;
        // The result is ignored on purpose, as the shortest prefixes lack a complete first line
        // and are refused.
        LoadBytes(&m, part);
        EXPECT_LE(m.Commands().size(), kCommands.size()) << n;
        // Each comparison starts a Python process, so among the short prefixes only every fifth
        // one is compared.
        if (n % 5 == 0 || n > 40) ExpectSame(m, PythonRead(part), "prefix " + std::to_string(n));
    }
}

TEST_F(ModelFileTest, ADecimalCommaLocaleWritesAndReadsTheSameBytes) {
    const std::string plain = Model(kCommands)->SaveText();
    C3DModel plainBack;
    ASSERT_TRUE(LoadBytes(&plainBack, plain));
    const char* was = std::setlocale(LC_ALL, nullptr);
    // Copied into a string, because the next setlocale call may overwrite the text that was points
    // to.
    const std::string saved = was != nullptr ? was : "C";
    // A failed setlocale leaves the locale unchanged, so skipping here needs no restoring.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale writes a decimal comma";
    const std::string german = Model(kCommands)->SaveText();
    C3DModel back;
    // The result is held and asserted only after the locale is restored; a fatal failure before
    // that would leave the decimal comma in force for later tests.
    const bool ok = LoadBytes(&back, plain);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(german, plain);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.SaveText(), plainBack.SaveText());
    // -1.25 is exact in binary, so == is fair. A reader that stopped at the point would give -1.
    EXPECT_EQ(back.Commands()[3].F(0), -1.25f);
}

}  // namespace
