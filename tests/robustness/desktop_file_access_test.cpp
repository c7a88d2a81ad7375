// The desktop program's own file access: the settings file splcra.ini when
// it is a link or a FIFO, and the preview decoder's open of a FIFO or device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <filesystem>

#include "mpeg_builder.h"
#include "mpeg_decoder.h"
#include "settings.h"

namespace splicora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Wraps the filesystem paths for the settings calls, which take QString.
QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(DesktopFileAccess, LinkedSettingsFileIsWrittenThroughToItsTarget) {
    struct Case {
        const char* what;
        const char* link;  // where the link points, relative to the program's folder
        // When false, the link dangles, and the write has to create the file at the link's target.
        bool targetExists;
    };
    const Case cases[] = {
        {"relative link", "../dotfiles/splcra.ini", true},
        {"absolute link", "@/dotfiles/splcra.ini", true},
        {"link to a link", "../dotfiles/chain.ini", true},
        {"link to a file not made yet", "../dotfiles/splcra.ini", false},
    };
    // The expected text shows each value written on its own line with a leading space for the
    // sign, a trailing space and CRLF, so -40 becomes "-40 ".
    const window::SettingsValues values{1, 2, 3000, -40};
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directories(dir.path() / "app");
        fs::create_directories(dir.path() / "dotfiles");
        const std::string target = dir.file("dotfiles/splcra.ini");
        if (c.targetExists) {
            // The target starts as four zero lines so that a write which never reaches it is seen;
            // the 0640 mode is then checked to survive the write.
            dir.write("dotfiles/splcra.ini", testing::text(" 0 \r\n 0 \r\n 0 \r\n 0 \r\n"));
            ::chmod(target.c_str(), 0640);
        }
        // The chain link is made in every case, so for "link to a link" app/splcra.ini leads to
        // chain.ini and then on to splcra.ini.
        fs::create_symlink("splcra.ini", dir.path() / "dotfiles/chain.ini");
        std::string pointsTo = c.link;
        // The '@' is replaced by the temporary folder's path, which turns the entry into an
        // absolute link.
        if (pointsTo[0] == '@') pointsTo.replace(0, 1, dir.path().string());
        const std::string link = dir.file("app/splcra.ini");
        fs::create_symlink(pointsTo, link);

        ASSERT_TRUE(window::writeSettings(q(link), values, analysis::realFileSystem())) << c.what;
        EXPECT_TRUE(fs::is_symlink(link)) << c.what;
        EXPECT_EQ(testing::readAll(target), testing::text(" 1 \r\n 2 \r\n 3000 \r\n-40 \r\n"))
            << c.what;
        if (c.targetExists) {
            EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640)) << c.what;
        }
        // The two entries are splcra.ini and chain.ini, so any temporary file left beside the
        // target raises the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "dotfiles"),
                                fs::directory_iterator()),
                  2)
            << c.what << ": no temporary file left";
    }
}

// Opening a FIFO for reading blocks until a writer appears, so these calls returning at all shows
// that the refusal comes before any such open.
TEST(DesktopFileAccess, FifoOrDeviceIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.file("splcra.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(window::readSettings(q(fifo), analysis::realFileSystem()));

    const std::string song = dir.file("song.mp3");
    ASSERT_EQ(::mkfifo(song.c_str(), 0600), 0);
    // /dev/zero is a character device, which gives the decoder the device case beside the FIFO.
    for (const std::string& path : {song, std::string("/dev/zero")}) {
        player::MpegDecoder decoder;
        EXPECT_FALSE(decoder.open(path)) << path;
        EXPECT_FALSE(decoder.isOpen()) << path;
    }
}

}  // namespace
}  // namespace splicora
