#pragma once
// A folder of tiny JPEG photos whose file times and EXIF original times agree, matched against
// fixtures/photo-flight.gpx (one point a second from 11:59:58 on 4 July 2020, then two points
// on the next day). With a.JPG anchored at row 3 (12:00:00) the offset is 03:30:00.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "exifjpeg.h"

namespace ts::test {

// Sets the file's last modification time, given in local time.
inline bool SetModified(const QString& path, const QDateTime& local) {
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(local, QFileDevice::FileModificationTime);
}

inline bool WriteFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

// A photo taken at `time` on `date`, by its file time and by its EXIF original time.
inline bool WritePhoto(const QString& folder, const QString& name, QTime time,
                       QDate date = QDate(2024, 3, 1)) {
    const QString path = folder + "/" + name;
    const QDateTime taken(date, time);
    const std::string subSeconds = time.msec() ? taken.toString("zzz").toStdString() : "";
    return WriteFile(path,
                     ExifJpeg(taken.toString("yyyy:MM:dd HH:mm:ss").toStdString(), subSeconds)) &&
           SetModified(path, taken);
}

// What a copy with a file manager often does: every file time becomes "now".
inline bool ResetFileTimes(const QString& folder) {
    const QDateTime now = QDateTime::currentDateTime();
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext())
        if (!SetModified(it.next(), now)) return false;
    return true;
}

inline constexpr const char* kAnchorPhoto = "a.JPG";
inline constexpr int kAnchorRow = 3;

// Photos taken at 08:29:58 to 08:35:00 by the camera's clock, in no particular order; or on
// another day with the clock `shiftSeconds` later.
inline bool MakePhotoFolder(const QString& folder, QDate date = QDate(2024, 3, 1),
                            int shiftSeconds = 0) {
    const struct {
        const char* name;
        QTime time;
    } kPhotos[] = {
        {"Z.jpg", QTime(8, 35, 0)},           // no track point at that time: skipped
        {"b.jpg", QTime(8, 30, 1, 700)},      // row 4: fractions count as the second below
        {"a.JPG", QTime(8, 30, 0)},           // row 3, the anchor
        {"c.jpg.txt", QTime(8, 30, 4)},       // not a photo by name
        {"d.JPEG~", QTime(8, 30, 4)},         // not a photo by name
        {"B2.jpg", QTime(8, 30, 1, 200)},     // row 4 as well
        {"IMG_10.jpg", QTime(8, 30, 3)},      // row 6, whose latitude is "0": skipped
        {"JPG_notes.jpeg", QTime(8, 30, 2)},  // row 5: no yaw, no barometric height
        {"e&<x>.JPG", QTime(8, 30, 5)},       // row 8
        {"IMG_9.jpg", QTime(8, 29, 58)},      // row 1
    };
    for (const auto& p : kPhotos)
        if (!WritePhoto(folder, QString::fromUtf8(p.name), p.time.addSecs(shiftSeconds), date))
            return false;
    return true;
}

// A file whose name's bytes are not UTF-8. QTemporaryDir cannot see such a name to remove it,
// so the file removes itself.
class NonUtf8File {
  public:
    NonUtf8File(std::string path, const std::string& bytes) : path_(std::move(path)) {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~NonUtf8File() { std::remove(path_.c_str()); }
    NonUtf8File(const NonUtf8File&) = delete;
    NonUtf8File& operator=(const NonUtf8File&) = delete;

  private:
    std::string path_;
};

// Sets the last modification time of any entry (a FIFO too) without opening it; a link's own.
inline bool SetEntryTime(const QString& path, const QDateTime& local) {
    const qint64 ms = local.toMSecsSinceEpoch();
    const timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000},
                               {ms / 1000, (ms % 1000) * 1000000}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
           0;
}

// A FIFO that looks like a photo taken at `time` on 1 March 2024.
inline bool MakeFifo(const QString& path, QTime time) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 &&
           SetEntryTime(path, QDateTime(QDate(2024, 3, 1), time));
}

// Once `limit` has passed, a writer opens and closes the FIFO again and again until the
// watchdog ends: that frees a reader blocked on it, so that a reader that waits fails its test
// instead of hanging it.
class FifoWatchdog {
  public:
    explicit FifoWatchdog(const QString& fifo,
                          std::chrono::seconds limit = std::chrono::seconds(20))
        : name_(QFile::encodeName(fifo)), thread_([this, limit] { watch(limit); }) {}
    ~FifoWatchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool fired() const { return fired_; }

  private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, limit, [this] { return stop_; })) return;
        fired_ = true;
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
            const int fd = ::open(name_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }

    QByteArray name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

}  // namespace ts::test
