#include "photologwriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>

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
    notFound.latitude = "1.5";
    notFound.longitude = "2,5";  // any "," is written as "."
    notFound.time = "not found";
    notFound.fileName = "a<b>&c.JPG";
    PhotoLogData odd = notFound;
    odd.time = "2020-07-04T12:00:00,5Z&";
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

// RFC 4180: only a field holding a comma, a double quote, CR or LF is quoted.
TEST(PhotoLogWriter, Pix4DQuotesFieldsThatWouldBreakTheRecord) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.JPG", "a.JPG,1.5,2.5,3.25"},
        {"a b;c\t.JPG", "a b;c\t.JPG,1.5,2.5,3.25"},
        {"a,b.JPG", "\"a,b.JPG\",1.5,2.5,3.25"},
        {"IMG\nFAKE.JPG,1.0,2.0,3.0\n.JPG", "\"IMG\nFAKE.JPG,1.0,2.0,3.0\n.JPG\",1.5,2.5,3.25"},
        {"cr\r.JPG", "\"cr\r.JPG\",1.5,2.5,3.25"},
        {"say \"x\".JPG", "\"say \"\"x\"\".JPG\",1.5,2.5,3.25"},
    };
    for (const auto& [name, line] : cases) {
        PhotoLogWriter writer(PhotoLogFormat::Pix4D);
        EXPECT_EQ(writer.add(PhotoLogData{"1.5", "2.5", "", "3.25", "", "", "", "t", ""}, name),
                  "");
        EXPECT_EQ(writer.lines().back(), line) << name;
    }
    // Values come from the log and are quoted alike.
    PhotoLogWriter writer(PhotoLogFormat::Pix4D);
    writer.add(PhotoLogData{"1\n2", "3,4", "", "\"5", "", "", "", "t", ""}, "a.JPG");
    EXPECT_EQ(writer.lines().back(), "a.JPG,\"1\n2\",\"3,4\",\"\"\"5\"");
}

// A tab would shift the columns, a line break forge a record: such a photo is refused.
TEST(PhotoLogWriter, AgisoftRefusesATabOrLineBreakInAnyField) {
    const struct {
        std::string name;
        std::string yaw;
        std::string reason;  // empty: written
    } cases[] = {
        {"t\tab.JPG", "1.0", "the name holds a tab or line break"},
        {"IMG\nFAKE.JPG\t1\t2\t3\t4\t5\n.JPG", "1.0", "the name holds a tab or line break"},
        {"cr\r.JPG", "1.0", "the name holds a tab or line break"},
        {"a.JPG", "1\r\nFAKE.JPG", "the yaw holds a tab or line break"},
        {"a,b \"c\"\x01.JPG", "1.0", ""},
    };
    for (const auto& c : cases) {
        PhotoLogWriter writer(PhotoLogFormat::Agisoft);
        EXPECT_EQ(writer.add(PhotoLogData{"1", "2", "3", "4", "", "", c.yaw, "t", ""}, c.name),
                  c.reason);
        EXPECT_EQ(writer.lines().size(), c.reason.empty() ? 3u : 2u) << c.name;
    }
}

TEST(PhotoLogWriter, KmlKeepsEveryTextOutOfTheMarkupAndStaysValidXml) {
    PhotoLogData record{"", "", "", "", "", "", "", "2020-07-04T12:00:00Z", ""};
    record.latitude =
        "2</coordinates></Point><NetworkLink><Link><href>http://x/k.kml</href>"
        "</Link></NetworkLink><Point><coordinates>3";
    record.longitude = "1&";
    std::vector<PhotoLogData> records;
    for (const char* name : {"ctl\x01\x1F.JPG", "a\nb\t.JPG", "b\xE9.JPG", "<name>.JPG"}) {
        record.fileName = name;
        records.push_back(record);
    }
    const std::string text = KmlPhotoLogText(records);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str())) << text;
    EXPECT_FALSE(doc.select_node("//NetworkLink"));
    std::vector<std::string> names;
    for (const auto& p : doc.select_nodes("/kml/Document/Placemark")) {
        EXPECT_EQ(std::string(p.node().child("Point").child_value("coordinates")),
                  "1&," + record.latitude);
        names.push_back(p.node().child_value("name"));
    }
    EXPECT_EQ(names, std::vector<std::string>({"ctl\xEF\xBF\xBD\xEF\xBF\xBD.JPG", "a\nb\t.JPG",
                                               "b\xEF\xBF\xBD.JPG", "<name>.JPG"}));
}

// Above sea level the Height_Baro column holds that height, under its usual name.
TEST(PhotoLogWriter, HeightAboveSeaLevelGoesInTheHeightBaroColumn) {
    PhotoLogData r{"1.5", "2.5", "210.00", "4.25", "", "", "90.0", "t", ""};
    r.heightSea = "212.75";
    const struct {
        PhotoLogFormat format;
        PhotoHeight height;
        const char* header;
        const char* line;
    } cases[] = {
        {PhotoLogFormat::Agisoft, PhotoHeight::Baro,
         "# Filename\tLatitude\tLongitude\tHeight_GPS\tHeight_Baro\tYaw",
         "a.JPG\t1.5\t2.5\t210.00\t4.25\t90.0"},
        {PhotoLogFormat::Agisoft, PhotoHeight::Sea,
         "# Filename\tLatitude\tLongitude\tHeight_GPS\tHeight_Baro\tYaw",
         "a.JPG\t1.5\t2.5\t210.00\t212.75\t90.0"},
        {PhotoLogFormat::Pix4D, PhotoHeight::Sea, "# Filename,Latitude,Longitude,Height_Baro",
         "a.JPG,1.5,2.5,212.75"},
    };
    for (const auto& c : cases) {
        PhotoLogWriter writer(c.format, c.height);
        ASSERT_EQ(writer.add(r, "a.JPG"), "");
        EXPECT_EQ(writer.lines(), std::vector<std::string>({writer.lines()[0], c.header, c.line}));
    }
}
