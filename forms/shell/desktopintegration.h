#pragma once
// What the program asks of the desktop: outside programs and the checksum marker file.
#include <QString>
#include <functional>

class QObject;

namespace ts {

class DesktopIntegration {
  public:
    static constexpr const char* kChecksumMarker = "trackscope2-checksum.on";

    // "google-earth-pro" on PATH, or empty.
    static QString FindGoogleEarthCommand();
    // In $windir when set, otherwise in the application's config folder.
    static QString ChecksumMarkerPath();
    static bool ChecksumMarkerExists();
    // The desktop's default program for a file of that MIME type; false when the desktop has
    // none or nothing could be started.
    static bool OpenWithDesktop(const QString& file, const QString& mimeType);
    // The desktop's editor for plain text. `failed` runs, now or once the launcher has ended,
    // when no editor could be started; not after `context` is gone.
    static void OpenInTextEditor(const QString& file, QObject* context,
                                 std::function<void()> failed);
};

}  // namespace ts
