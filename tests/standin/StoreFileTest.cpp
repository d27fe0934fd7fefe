/*
 * Tests StoreFile on real files in a temporary directory. The order is the same throughout: the
 * file object is made first, the store takes it as its archive, and load then fills the store from
 * the disk or reports why it cannot. After that, a sign-up in the store writes the file by itself.
 */
#include "standin/StoreFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pellora::standin {
namespace {

constexpr const char* kDevice = "0123456789abcdef0123456789abcdef01234567";

SignUpRequest zoe() { return {"Zoë", "zoe@example.com", kDevice, "Facebook", "f-1", "http://p"}; }

// A file that cannot be opened reads as empty, so this alone does not tell a missing file from an
// empty one.
QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Identifies the file behind the name; 0 if there is none.
ino_t inodeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

class StoreFileTest : public testing::Test {
 protected:
  // Must stay declared before path, whose initializer uses it.
  QTemporaryDir directory;
  QString path = directory.filePath(QStringLiteral("store.json"));
};

// The inner block destroys the first store and file object, so the second pair knows only what is
// on the disk.
TEST_F(StoreFileTest, ASignUpSurvivesARestart) {
  {
    StoreFile file(path);
    StandinStore store(5, file);
    ASSERT_EQ(file.load(store), std::nullopt);
    EXPECT_TRUE(QFile::exists(path)) << "a missing file is written at once";
    ASSERT_EQ(store.signUp(zoe()).outcome, SignUpResult::Outcome::Created);
  }
  StoreFile file(path);
  StandinStore restarted(5, file);
  ASSERT_EQ(file.load(restarted), std::nullopt);
  const User* user = restarted.userByDevice(kDevice);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->id, "17");
  EXPECT_EQ(user->name, "Zoë");
  EXPECT_EQ(restarted.signUp(zoe()).outcome, SignUpResult::Outcome::SignedUpBefore);
}

TEST_F(StoreFileTest, AChangeGoesToANewFileThatIsRenamedOverTheOld) {
  StoreFile file(path);
  StandinStore store(5, file);
  ASSERT_EQ(file.load(store), std::nullopt);
  const QString earlier = directory.filePath(QStringLiteral("earlier.json"));
  // A second name for the file as it is now: a change written in place would show through it.
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(earlier).constData()), 0);
  const QByteArray before = contentsOf(path);
  const ino_t inode = inodeOf(path);

  ASSERT_EQ(store.signUp(zoe()).outcome, SignUpResult::Outcome::Created);
  EXPECT_NE(inodeOf(path), inode) << "the file was replaced, not written over";
  EXPECT_EQ(contentsOf(earlier), before) << "the old file was never touched";
  EXPECT_EQ(contentsOf(path).toStdString(), store.usersJson());
  // The two are store.json and its second name; hidden files are listed so that a temporary file
  // with a leading dot would count too.
  EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
      << "no temporary file is left behind";
}

// A file cut short, bytes that are not text and an empty file are all refused. Empty differs from
// missing here: a missing file is created by load.
TEST_F(StoreFileTest, AFileThatIsNotAStoreIsRefusedAndLeftAlone) {
  for (const QByteArray& text : {QByteArray("{\"format\":\"pellora-standin-users\",\"vers"),
                                 QByteArray("\x89PNG\r\n"), QByteArray()}) {
    SCOPED_TRACE(text.toStdString());
    {
      // The block closes the file, so its bytes are on disk before load reads them.
      QFile corrupt(path);
      ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly | QIODevice::Truncate));
      corrupt.write(text);
    }
    StoreFile file(path);
    StandinStore store(5, file);
    const auto error = file.load(store);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find(path.toStdString()), std::string::npos) << error->message;
    EXPECT_EQ(contentsOf(path), text) << "a corrupt store is never emptied";
  }
}

// The parent directory does not exist, so load's first write fails and the fault is reported
// there, not at the first sign-up.
TEST_F(StoreFileTest, APlaceThatCannotBeWrittenShowsAtStart) {
  StoreFile file(directory.filePath(QStringLiteral("missing/store.json")));
  StandinStore store(5, file);
  const auto error = file.load(store);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->message.find("missing/store.json"), std::string::npos) << error->message;
}

}  // namespace
}  // namespace pellora::standin
