#include "photofiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "datetimevalue.h"
#include "photofolder.h"

using namespace ts;

namespace {

QStringList Paths(const std::vector<PhotoFile>& files) {
    QStringList paths;
    for (const PhotoFile& f : files) paths << f.path;
    return paths;
}

}  // namespace

TEST(PhotoFiles, APhotoNameEndsJpgOrJpegInAnyCase) {
    const struct {
        const char* name;
        bool photo;
    } kCases[] = {
        {"a.JPG", true},          {"b.jpg", true},
        {"c.Jpg", true},          {"d.jpeg", true},
        {"e.JPEG", true},         {".jpg", true},
        {"notes.jpg.txt", false}, {"JPG_notes.txt", false},
        {"x.jpgx", false},        {"photo.jpg ", false},
        {"jpg", false},           {"a.jpe", false},
        {"b.jpg.JPEG", true},     {"", false},
    };
    for (const auto& c : kCases) EXPECT_EQ(IsPhotoName(c.name), c.photo) << c.name;
}

TEST(PhotoFiles, ListsEveryEntryWithAPhotosName) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    for (const char* name :
         {"a.JPG", "d.jpeg", "notes.jpg.txt", "x.png", ".hidden.jpg", "photolog.txt"})
        ASSERT_TRUE(test::WritePhoto(dir.path(), name, QTime(8, 0)));
    ASSERT_TRUE(QDir(dir.path()).mkdir("old.jpg"));  // every entry counts, folders too
    ASSERT_TRUE(QDir(dir.path()).mkdir("jpg"));
    // A name that is not UTF-8 is listed too, to be skipped by name.
    const test::NonUtf8File latin1(QFile::encodeName(folder).toStdString() + "\xE9t\xE9.jpg", "");

    std::vector<PhotoFile> files;
    CollectPhotoFiles(folder, files);
    QStringList paths = Paths(files);
    paths.sort();
    EXPECT_EQ(paths,
              QStringList({folder + ".hidden.jpg", folder + "a.JPG", folder + "d.jpeg",
                           folder + "old.jpg", folder + QString::fromUtf8("\uFFFDt\uFFFD.jpg")}));
    for (const PhotoFile& f : files) EXPECT_EQ(f.nameIsUtf8, !f.path.contains(u'\uFFFD'));
}

TEST(PhotoFiles, SortsAsTextWithoutRegardToCase) {
    std::vector<PhotoFile> files;
    for (const char* path :
         {"/p/IMG_9.JPG", "/p/b.jpg", "/p/IMG_10.JPG", "/p/A.JPG", "/p/img_1.jpg", "/p/B.JPG"})
        files.push_back({path});
    SortPhotoFiles(files);
    EXPECT_EQ(Paths(files), QStringList({"/p/A.JPG", "/p/b.jpg", "/p/B.JPG", "/p/img_1.jpg",
                                         "/p/IMG_10.JPG", "/p/IMG_9.JPG"}));
}

TEST(PhotoFiles, FileTimeIsLocalModificationTimeAsDayCount) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::WritePhoto(dir.path(), "a.JPG", QTime(8, 30, 1, 700)));
    const auto t = FileTime(dir.path() + "/a.JPG");
    ASSERT_TRUE(t);
    EXPECT_EQ(TimeOfDayMs(*t), TimeOfDayMs(EncodeTime(8, 30, 1, 700)));
    EXPECT_EQ(static_cast<long long>(*t), static_cast<long long>(*EncodeDate(2024, 3, 1)));
    EXPECT_FALSE(FileTime(dir.path() + "/missing.JPG"));
}

TEST(PhotoFiles, FolderAndNameOfAPath) {
    EXPECT_EQ(PhotoFolder("/data/photos/a.JPG"), "/data/photos/");
    EXPECT_EQ(PhotoFolder("a.JPG"), "");
    EXPECT_EQ(PhotoName("/data/photos/a.JPG"), "a.JPG");
    EXPECT_EQ(PhotoName("a.JPG"), "a.JPG");
}
