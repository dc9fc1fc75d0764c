// ZIP extraction into the save area: archives made at test time by the zip
// program and by Python's zipfile (for entries no zip program writes), the
// count of files written, and the refusal of every entry that would land
// outside the destination, is too long, or cannot be read whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Files/Run/Run_Command.h"
#include "Win32/QuillonM.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string("<missing>");
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

class UnzipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/quill_unzip_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        ASSERT_EQ(mkdir((root_ + "/save").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root_ + "/work").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root_ + "/src").c_str(), 0755), 0);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir((root_ + "/work").c_str()), 0);
        Runner_SetSavePrePend((root_ + "/save/").c_str());
    }
    void TearDown() override {
        Runner_SetSavePrePend("");
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        Shell("rm -rf '" + root_ + "'");
    }
    // Writes an archive with Python's zipfile: entries as (name, bytes)
    // written stored, so a test can damage the bytes afterwards.
    std::string PythonZip(const std::string& name, const std::string& entries) {
        const std::string path = root_ + "/" + name;
        const std::string script = root_ + "/make.py";
        WriteFile(script,
                  "import sys, zipfile\n"
                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                  "    for n, b in " + entries + ":\n"
                  "        z.writestr(zipfile.ZipInfo(n), b)\n");
        EXPECT_EQ(Shell("python3 '" + script + "' '" + path + "'"), 0);
        return path;
    }

    std::string root_, oldCwd_;
};

TEST_F(UnzipTest, AnArchiveMadeByZipIsExtractedWithItsFoldersAndCountsTheFilesWritten) {
    ASSERT_EQ(Shell("command -v zip >/dev/null"), 0) << "the zip program is needed (scripts/bootstrap.sh)";
    ASSERT_EQ(mkdir((root_ + "/src/pack").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/src/pack/sub").c_str(), 0755), 0);
    std::string binary;
    for (int k = 0; k < 70000; ++k) binary += static_cast<char>((k * 7919) >> 3);
    WriteFile(root_ + "/src/pack/a.txt", "alpha\n");
    WriteFile(root_ + "/src/pack/sub/b.bin", binary);
    WriteFile(root_ + "/src/pack/empty.txt", "");
    ASSERT_EQ(Shell("cd '" + root_ + "/src' && zip -qr ../good.zip pack"), 0);
    // zip lists the folder entries too.
    ASSERT_EQ(Shell("unzip -Z1 '" + root_ + "/good.zip' | grep -qx 'pack/sub/'"), 0);

    EXPECT_EQ(Command_Unzip((root_ + "/good.zip").c_str(), "dest"), 2);
    EXPECT_EQ(ReadAll(root_ + "/save/dest/pack/a.txt"), "alpha\n");
    EXPECT_EQ(ReadAll(root_ + "/save/dest/pack/sub/b.bin"), binary);
    EXPECT_FALSE(Exists(root_ + "/work/dest"));  // written only into the save area
}

TEST_F(UnzipTest, EntriesThatWouldLandOutsideTheDestinationAreRefused) {
    const std::string longName(600, 'n');
    const std::string archive = PythonZip(
        "evil.zip", "[('../x', b'up'), ('/abs.txt', b'abs'), ('C:drive.txt', b'drive'), ('ok/../../y', b'y'),"
                    " ('link/z.txt', b'z'), ('a\\\\..\\\\..\\\\w', b'w'), ('" + longName + "/" + longName +
                        "', b'long'), ('good.txt', b'good')]");
    // A link inside the destination that points out of it.
    ASSERT_EQ(mkdir((root_ + "/save/dest").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/outside").c_str(), 0755), 0);
    ASSERT_EQ(symlink((root_ + "/outside").c_str(), (root_ + "/save/dest/link").c_str()), 0);

    EXPECT_EQ(Command_Unzip(archive.c_str(), "dest"), 1);
    EXPECT_EQ(ReadAll(root_ + "/save/dest/good.txt"), "good");
    for (const char* p : {"/save/x", "/y", "/save/y", "/outside/z.txt", "/save/dest/abs.txt", "/save/dest/drive.txt",
                          "/save/w", "/save/dest/C:drive.txt"}) {
        EXPECT_FALSE(Exists(root_ + p)) << p;
    }
    EXPECT_FALSE(Exists("/abs.txt"));
}

TEST_F(UnzipTest, AnEntryThatIsNotReadWholeIsNotWrittenNorCounted) {
    const std::string archive = PythonZip("bad.zip", "[('first.txt', b'CORRUPTME'), ('second.txt', b'fine')]");
    // Damage the stored bytes of the first entry: its CRC no longer matches.
    std::string bytes = ReadAll(archive);
    const size_t at = bytes.find("CORRUPTME");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 8] = 'F';
    WriteFile(archive, bytes);

    EXPECT_EQ(Command_Unzip(archive.c_str(), "dest"), 1);
    EXPECT_FALSE(Exists(root_ + "/save/dest/first.txt"));
    EXPECT_EQ(ReadAll(root_ + "/save/dest/second.txt"), "fine");
}

TEST_F(UnzipTest, AnArchiveThatDoesNotOpenGivesNothing) {
    EXPECT_EQ(Command_Unzip((root_ + "/missing.zip").c_str(), "dest"), 0);
    WriteFile(root_ + "/junk.zip", "this is not an archive");
    EXPECT_EQ(Command_Unzip((root_ + "/junk.zip").c_str(), "dest"), 0);
    EXPECT_EQ(Command_Unzip(nullptr, "dest"), 0);
    EXPECT_FALSE(Exists(root_ + "/save/dest"));
}

}  // namespace
