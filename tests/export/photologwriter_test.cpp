#include "photologwriter.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ts;

TEST(PhotoLogWriter, KmlNameReplacesOnlyTheLastExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/p/photolog.txt", "/p/photolog.kml"},
        {"/p/flight", "/p/flight.kml"},
        {"/p/flight.log.txt", "/p/flight.log.kml"},
        {"/p.d/flight", "/p.d/flight.kml"},
        {"/p/flight.", "/p/flight.kml"},
        {"/p/.log", "/p/.kml"},
    };
    for (const auto& [name, kml] : cases) EXPECT_EQ(KmlFileName(name), kml) << name;
    EXPECT_EQ(PhotoLogWriter::outputFileName("/p/flight", PhotoLogFormat::Agisoft), "/p/flight");
}

TEST(PhotoLogWriter, PlacemarkWithoutTimeAndWithMarkupInTexts) {
    PhotoLogData notFound;
    notFound.Latitude = "1.5";
    notFound.Longitude = "2,5";  // any "," is written as "."
    notFound.Time = "not found";
    notFound.FileName = "a<b>&c.JPG";
    PhotoLogData odd = notFound;
    odd.Time = "2020-07-04T12:00:00,5Z&";
    const std::string kml = KmlPhotoLogText({notFound, odd});
    EXPECT_NE(kml.find("\r\n<Point>\r\n  <coordinates>2.5,1.5</coordinates>\r\n</Point>\r\n"
                       "<name>a&lt;b&gt;&amp;c.JPG</name>\r\n"),
              std::string::npos);
    // the first placemark has no when line
    EXPECT_NE(kml.find(" <gx:balloonVisibility>0</gx:balloonVisibility>\r\n<Point>"),
              std::string::npos);
    EXPECT_NE(kml.find(" <when>2020-07-04T12:00:00.5Z&amp;</when>\r\n"), std::string::npos);
}

TEST(PhotoLogWriter, FileThatCannotBeCreatedIsAnErrorAndNotFinished) {
    for (const PhotoLogFormat f : {PhotoLogFormat::Agisoft, PhotoLogFormat::Kml}) {
        PhotoLogWriter writer(f);
        writer.add(PhotoLogData{"1", "2", "3", "4", "", "", "5", "t", ""}, "a.JPG");
        std::vector<std::string> said;
        const std::string error = writer.finish("/nonexistent-dir/log.txt", false,
                                                [&](const std::string& l) { said.push_back(l); });
        EXPECT_NE(error.find("/nonexistent-dir/log."), std::string::npos) << error;
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find("Writing"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists("/nonexistent-dir"));
    }
}
