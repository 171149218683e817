/*
 * Tests the resource layer on archives, nearly all built in code: zips and tars are written into a
 * DataFolder, mounted with KResource::addArchive and read back by name. A name is looked up in the
 * archives in mount order, then in the folder. Many cases alter single bytes or lengths of a good
 * archive and check that just the damaged part is lost and that KSystem's log says why. Mounts and
 * log are shared by the whole process, so the looped cases that mount an archive create a
 * DataFolder of their own each time.
 */
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <thread>
#include <unistd.h>

using fixtures::DataFolder;
using fixtures::loadText;
using fixtures::ZipEntry;

namespace {

// Reads up to count bytes from the current position and trims the string to what read() returned.
// A short read therefore shows as a shorter string, not as an error, so callers compare with the
// exact text they expect and check failed() apart.
std::string readSome(KResourceFile& file, size_t count)
{
    std::string bytes(count, '\0');
    bytes.resize(file.read(bytes.data(), count));
    return bytes;
}

TEST(KResourceArchives, ArchivesComeFirstInMountOrderThenTheFolder)
{
    DataFolder folder;
    fixtures::writeFile(folder / "shared.txt", "disk");
    fixtures::writeFile(folder / "disk_only.txt", "on disk");
    fixtures::writeFile(folder / "data/b.cfg", "disk b");
    fixtures::writeZip(folder / "first.pak", {{"shared.txt", "first"}, {"data/a.cfg", "a"}});
    fixtures::writeTar(folder / "second.pak", {{"shared.txt", "second"}, {"data/b.cfg", "b"}});
    ASSERT_TRUE(KResource::addArchive(folder / "first.pak", ""));
    ASSERT_TRUE(KResource::addArchive(folder / "second.pak", ""));

    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"shared.txt", "first"},
        {"data/b.cfg", "b"},
        {"disk_only.txt", "on disk"},
        {"data\\a.cfg", "a"},
        {"./data/a.cfg", "a"},
        {folder / "data/b.cfg", "b"},    // absolute inside the data folder
        {folder / "disk_only.txt", "on disk"},
        {"DATA/a.cfg", "<failed>"},      // case is exact
        {"data/missing.cfg", "<failed>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadText(c.name), c.expected) << c.name;

    KResourceFileInfo info = KResource::getFileInfo("data/b.cfg");
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.size, 1u);
    EXPECT_EQ(info.modificationTime, 1700000000);
    std::tm zipTime {}; // as the fixture writes it, in local time
    zipTime.tm_year = 124;
    zipTime.tm_mon = 5;
    zipTime.tm_mday = 15;
    zipTime.tm_hour = 12;
    zipTime.tm_min = 30;
    // Lets mktime work out daylight saving for 15 June 2024, 12:30, in the machine's zone. A fixed
    // 0 would put the result an hour off wherever summer time is in force.
    zipTime.tm_isdst = -1;
    EXPECT_EQ(KResource::getFileInfo("data/a.cfg").modificationTime, std::mktime(&zipTime));
    EXPECT_EQ(KResource::getFileInfo("disk_only.txt").size, 7u);
    EXPECT_FALSE(KResource::getFileInfo("data/missing.cfg").exists);

    std::vector<std::string> names = KResource::archiveFileNames();
    ASSERT_EQ(names.size(), 4u);
    // A name held by both archives is listed twice, and names keep the mount order between
    // archives. Sorting the two halves apart keeps that order under test; one sort over all four
    // would hide it.
    std::sort(names.begin(), names.begin() + 2); // each archive's own names come in no order
    std::sort(names.begin() + 2, names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"data/a.cfg", "shared.txt", "data/b.cfg", "shared.txt"}));

    KResource::removeAllArchives();
    EXPECT_EQ(KResource::archiveCount(), 0u);
    EXPECT_EQ(loadText("shared.txt"), "disk");
    EXPECT_EQ(loadText("data/a.cfg"), "<failed>");
}

TEST(KResourceArchives, EncryptedZipNeedsTheRightPassword)
{
    const std::string secret = "k3y-of-the-data";
    const std::string text = fixtures::sampleText(3000);
    struct Case {
        std::string password;
        bool readable;
        const char* logged;
    } cases[] = {
        {secret, true, nullptr},
        {"", false, "is encrypted and no archive password is set"},
        {"not-the-key", false, "wrong archive password"},
    };
    for (const Case& c : cases) {
        // Each case needs mounts of its own: were the first case's archive still mounted, it would
        // answer with the right password and the failing cases would load.
        DataFolder folder;
        fixtures::writeZip(folder / "data.pak", {{"deflated.txt", text, true, secret}, {"stored.txt", "stored secret", false, secret},
            {"plain.txt", "plain"}});
        ASSERT_TRUE(KResource::addArchive(folder / "data.pak", c.password));

        EXPECT_EQ(loadText("plain.txt"), "plain");
        EXPECT_EQ(loadText("deflated.txt"), c.readable ? text : "<failed>") << c.password;
        EXPECT_EQ(loadText("stored.txt"), c.readable ? "stored secret" : "<failed>") << c.password;
        // A name the archive can't deliver does not fall through to the folder.
        fixtures::writeFile(folder / "stored.txt", "older copy");
        EXPECT_EQ(loadText("stored.txt"), c.readable ? "stored secret" : "<failed>");

        std::string log = KSystem::logText();
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        EXPECT_EQ(log.find(secret), std::string::npos) << "the password must never be logged";
    }
}

TEST(KResourceArchives, TarNamesKindsAndTimes)
{
    DataFolder folder;
    std::string longName = "data/scenes/" + std::string(120, 'x') + "/scene.scene";
    // A pax record opens with its own length in decimal, counting the digits, the space and the
    // newline: 3 for "31 ", 5 for "path=", 22 for the name and 1 for the newline make 31. Another
    // path needs a new number.
    std::string paxRecord = "31 path=data/pax/long_name.cfg\n";
    std::string image = fixtures::tarImage({
        {"data/", "", '5'},
        {"game.xml", "<Game/>", '0', 1600000000},
        {longName, "long"},
        {"cfg", "prefixed", '0', 1700000000, "data/deep"},
        {"link.txt", "", '2'},
        {"./dotted.txt", "dotted"},
        {"empty.txt", ""},
    });
    // A pax header naming the next entry, placed before the end blocks.
    image.resize(image.size() - 1024);
    image += fixtures::tarHeader("PaxHeader", paxRecord.size(), 'x', 0) + fixtures::padToBlock(paxRecord);
    image += fixtures::tarHeader("short.cfg", 3, '0', 0) + fixtures::padToBlock("pax");
    // A zip as the last member: its directory lies near the end of the tar.
    fixtures::writeZip(folder / "inner.zip", {{"inside_zip.txt", "zip"}});
    std::string inner = fixtures::readFile(folder / "inner.zip");
    image += fixtures::tarHeader("inner.zip", inner.size(), '0', 0) + fixtures::padToBlock(inner);
    image += std::string(1024, '\0');
    fixtures::writeFile(folder / "data.pak", image);

    ASSERT_TRUE(KResource::addArchive(folder / "data.pak", ""));
    EXPECT_EQ(loadText("game.xml"), "<Game/>");
    EXPECT_EQ(loadText(longName), "long");
    EXPECT_EQ(loadText("data/deep/cfg"), "prefixed");
    EXPECT_EQ(loadText("dotted.txt"), "dotted");
    EXPECT_EQ(loadText("data/pax/long_name.cfg"), "pax");
    EXPECT_EQ(loadText("inner.zip"), inner);
    // Taking the file for a zip because of the directory near its end would list inside_zip.txt.
    // The archive has to be recognised as a tar, with inner.zip as one plain member.
    EXPECT_FALSE(KResource::getFileInfo("inside_zip.txt").exists);
    // Links (type '2') and directories (type '5') are not offered as files, so both report as not
    // existing.
    EXPECT_FALSE(KResource::getFileInfo("link.txt").exists);
    EXPECT_FALSE(KResource::getFileInfo("data/").exists);
    EXPECT_EQ(KResource::getFileInfo("game.xml").modificationTime, 1600000000);
}

TEST(KResourceArchives, ZeroSizeFilesReadAsEmpty)
{
    DataFolder folder;
    fixtures::writeZip(folder / "data.pak", {{"deflated_empty.txt", ""}, {"stored_empty.txt", "", false}, {"locked_empty.txt", "", true, "pw"}});
    fixtures::writeTar(folder / "data.tar", {{"tar_empty.txt", ""}});
    fixtures::writeFile(folder / "disk_empty.txt", "");
    ASSERT_TRUE(KResource::addArchive(folder / "data.pak", "pw"));
    ASSERT_TRUE(KResource::addArchive(folder / "data.tar", ""));

    for (const char* name : {"deflated_empty.txt", "stored_empty.txt", "locked_empty.txt", "tar_empty.txt", "disk_empty.txt"}) {
        auto file = KResource::open(name);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(file->size(), 0u);
        char byte;
        EXPECT_EQ(file->read(&byte, 1), 0u);
        EXPECT_FALSE(file->failed()) << name;
        // Starts with two bytes so that a load that succeeds but leaves the vector alone is
        // caught: an empty file must clear it.
        std::vector<uint8_t> data {1, 2};
        EXPECT_TRUE(KResource::loadWholeFile(name, data)) << name;
        EXPECT_TRUE(data.empty());
    }
}

TEST(KResourceArchives, MissingOrForeignArchivesAreRefused)
{
    DataFolder folder;
    // Longer than 512 bytes, so there is a whole block to be judged as a tar header and refused
    // for its content. tiny.pak is refused although it begins with the letters of a zip signature.
    fixtures::writeFile(folder / "notes.pak", "neither zip nor tar, just text that is long enough to fill a block" + std::string(600, '.'));
    fixtures::writeFile(folder / "tiny.pak", "PK");

    EXPECT_FALSE(KResource::addArchive(folder / "data_sd.pak", ""));
    EXPECT_NE(KSystem::logText().find("Resource: missing archive '" + (folder / "data_sd.pak") + "'"), std::string::npos);
    EXPECT_FALSE(KResource::addArchive(folder / "notes.pak", ""));
    EXPECT_FALSE(KResource::addArchive(folder / "tiny.pak", ""));
    EXPECT_NE(KSystem::logText().find("is neither a zip nor a tar archive"), std::string::npos);
    EXPECT_EQ(KResource::archiveCount(), 0u);
}

// Archives damaged by hand where a reader could believe a count or size the
// bytes cannot back: each is refused or cut with a message, and what comes
// before the damage still loads.
TEST(KResourceArchives, ClaimsBeyondTheDataAreRefused)
{
    auto setLe32 = [](std::string& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    std::string goodTar = fixtures::tarImage({{"kept.txt", "kept"}});
    goodTar.resize(goodTar.size() - 1024); // the end blocks go: damage follows

    struct Case {
        const char* what;
        std::string archive;
        bool mounts;
        const char* logged;
    };
    std::vector<Case> cases;
    {
        DataFolder scratch;
        fixtures::writeZip(scratch / "big.zip", {{"kept.txt", "kept"}, {"big.cfg", std::string(100, 'x')}});
        std::string zip = fixtures::readFile(scratch / "big.zip");
        // 4 GB claimed for 100 bytes deflated into a few: in the local header and the directory.
        size_t local = zip.find("PK\x03\x04", zip.find("big.cfg") - 40);
        // rfind lands on kept.txt's name in the directory, the last place it occurs. Searching on
        // from behind its 8 letters finds the next record, which is big.cfg's.
        size_t central = zip.find("PK\x01\x02", zip.rfind("kept.txt") + 8);
        // Both copies of the uncompressed size get the same value, 0xF0000000 or 4026531840, so
        // the headers agree and the claim can be refused only by weighing it against the
        // compressed length. The archive still mounts; big.cfg alone fails.
        setLe32(zip, local + 22, 0xF0000000u);
        setLe32(zip, central + 24, 0xF0000000u);
        cases.push_back({"a deflated size beyond what deflate can give", zip, true, "4026531840 bytes cannot come from"});

        std::string cut = fixtures::readFile(scratch / "big.zip");
        cut.resize(cut.size() - 30); // into the end of central directory record
        // Without a whole end record the directory can't be located, so here the mount itself
        // fails, where the other cases mount and lose only what is damaged.
        cases.push_back({"a zip cut short in its directory", cut, false, "is neither a zip nor a tar archive"});
    }
    {
        std::string header = fixtures::tarHeader("negative.txt", 0, '0', 0);
        header[124] = static_cast<char>(0xFF); // base-256 with the sign bit: a negative size
        // A tar checksum is taken with its own 8 bytes set to spaces. It is then written as six
        // octal digits and a zero, which leaves the last space in place. It has to be right, or
        // the header could be refused for its checksum and the negative size would go untested.
        std::memset(&header[148], ' ', 8);
        unsigned sum = 0;
        for (unsigned char byte : header)
            sum += byte;
        std::snprintf(&header[148], 8, "%06o", sum);
        cases.push_back({"a negative tar size", goodTar + header + std::string(1024, '\0'), true, "bad number in header"});
    }
    // The header claims 5000 bytes of name but one block of 512 follows, all letters, so nothing
    // stops a reader that looks for a terminating zero without minding the end of the file.
    cases.push_back({"a long name longer than the file, with no terminator",
        goodTar + fixtures::tarHeader("././@LongLink", 5000, 'L', 0) + std::string(512, 'n'), true,
        "entry runs past the end of the file"});
    cases.push_back({"a tar cut inside a header", goodTar + fixtures::tarHeader("lost.txt", 4, '0', 0).substr(0, 300), true, nullptr});

    for (const Case& c : cases) {
        DataFolder folder;
        fixtures::writeFile(folder / "data.pak", c.archive);
        EXPECT_EQ(KResource::addArchive(folder / "data.pak", ""), c.mounts) << c.what;
        if (c.mounts) {
            EXPECT_EQ(loadText("kept.txt"), "kept") << c.what;
            EXPECT_EQ(loadText("big.cfg"), "<failed>") << c.what;
            EXPECT_EQ(loadText("lost.txt"), "<failed>") << c.what;
        }
        if (c.logged) {
            EXPECT_NE(KSystem::logText().find(c.logged), std::string::npos) << c.what << "\n" << KSystem::logText();
        }
    }
}

TEST(KResourceArchives, SeekAndTellInEveryKindOfEntry)
{
    DataFolder folder;
    const std::string text = fixtures::sampleText(100000);
    fixtures::writeZip(folder / "data.pak", {{"deflated.txt", text}, {"stored.txt", text, false}, {"locked.txt", text, true, "pw"}});
    fixtures::writeTar(folder / "data.tar", {{"tar.txt", text}});
    fixtures::writeFile(folder / "disk.txt", text);
    ASSERT_TRUE(KResource::addArchive(folder / "data.pak", "pw"));
    ASSERT_TRUE(KResource::addArchive(folder / "data.tar", ""));

    for (const char* name : {"deflated.txt", "stored.txt", "locked.txt", "tar.txt", "disk.txt"}) {
        auto file = KResource::open(name);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(readSome(*file, 10), text.substr(0, 10)) << name;
        // Goes forward, back, close to the end, back again and to the start. A deflated stream
        // can't be entered at any chosen byte, so going back means decoding again from an earlier
        // point. At 99990 the read of 1000 crosses the end and gives 10 bytes, as substr does.
        for (uint64_t position : {70000u, 5u, 99990u, 40000u, 0u}) {
            ASSERT_TRUE(file->seek(position)) << name << " " << position;
            EXPECT_EQ(file->tell(), position);
            EXPECT_EQ(readSome(*file, 1000), text.substr(position, 1000)) << name << " " << position;
        }
        // The end itself is a valid position where reads give nothing; one byte past it is
        // refused. That refusal is not a failure of the file, so failed() stays false.
        EXPECT_TRUE(file->seek(text.size()));
        EXPECT_EQ(readSome(*file, 10), "");
        EXPECT_FALSE(file->seek(text.size() + 1));
        EXPECT_FALSE(file->failed()) << name;
        file->close();
        EXPECT_EQ(readSome(*file, 10), "");
    }
}

// Damaged data must never read as a complete file.
TEST(KResourceArchives, DamagedEntriesFailInsteadOfReadingShort)
{
    DataFolder folder;
    const std::string noise = fixtures::noiseBytes(20000);
    const std::string text = fixtures::sampleText(20000);
    fixtures::writeZip(folder / "data.pak", {{"noise.bin", noise}, {"text.txt", text}, {"ok.txt", "fine"}});
    // Change one byte inside each entry's compressed data: the noise sits in
    // stored deflate blocks (only the checksum can tell), the text in real ones.
    std::string zip = fixtures::readFile(folder / "data.pak");
    // Noise doesn't shrink, so deflate keeps it as it is and 32 bytes from its middle can be found
    // in the zip as they stand. Flipping bits there leaves a stream that still decodes, but to one
    // wrong byte.
    size_t noiseAt = zip.find(noise.substr(10000, 32));
    ASSERT_NE(noiseAt, std::string::npos);
    zip[noiseAt] ^= 0x55;
    size_t textAt = zip.find("text.txt") + 8 + 200; // past the local header's name
    zip[textAt] ^= 0x55;
    fixtures::writeFile(folder / "data.pak", zip);
    fixtures::writeTar(folder / "data.tar", {{"whole.txt", "kept"}, {"cut.txt", text}});
    ASSERT_TRUE(KResource::addArchive(folder / "data.pak", ""));
    ASSERT_TRUE(KResource::addArchive(folder / "data.tar", ""));
    // The tar loses its tail after mounting: the index promises more than is there.
    ASSERT_EQ(truncate((folder / "data.tar").c_str(), 512 * 4 + 1000), 0);

    // After the cut the tar has 3048 bytes. whole.txt takes two blocks and cut.txt's header a
    // third, so cut.txt's data starts at 1536 and 1512 of its 20000 bytes are left.
    for (const char* name : {"noise.bin", "text.txt", "cut.txt"}) {
        auto file = KResource::open(name);
        ASSERT_NE(file, nullptr) << name;
        std::string bytes(file->size(), '\0');
        // A checksum can be compared only once the last byte is decoded, and even then the read
        // has to come out short: a caller that looks only at the count must notice.
        EXPECT_LT(file->read(bytes.data(), bytes.size()), bytes.size()) << name;
        EXPECT_TRUE(file->failed()) << name;
        EXPECT_EQ(loadText(name), "<failed>") << name;
    }
    EXPECT_EQ(loadText("ok.txt"), "fine");
    EXPECT_EQ(loadText("whole.txt"), "kept");
    std::string log = KSystem::logText();
    EXPECT_NE(log.find("'noise.bin' in '" + (folder / "data.pak") + "': checksum mismatch"), std::string::npos) << log;
    EXPECT_NE(log.find("Resource: short read of 'cut.txt'"), std::string::npos) << log;
}

// An entry's data is found through its directory record and local header:
// bytes before the archive still read, headers that disagree are refused.
TEST(KResourceArchives, EntryDataIsFoundOnlyThroughAgreeingHeaders)
{
    const std::string text = fixtures::sampleText(3000);
    std::string zip;
    {
        DataFolder scratch;
        fixtures::writeZip(scratch / "good.zip", {{"kept.txt", "kept"}, {"text.txt", text}, {"plain.txt", "plain", false}});
        zip = fixtures::readFile(scratch / "good.zip");
    }
    // Takes the archive by value and returns the changed copy, so each case starts from the good
    // zip with one field altered.
    auto setLe16 = [](std::string bytes, size_t at, uint32_t value) {
        bytes[at] = static_cast<char>(value);
        bytes[at + 1] = static_cast<char>(value >> 8);
        return bytes;
    };
    const size_t local = zip.find("PK\x03\x04", zip.find("text.txt") - 40);
    const size_t central = zip.find("PK\x01\x02", zip.find("PK\x01\x02") + 4); // text.txt's record
    // The fixed part of a directory record is 46 bytes and the name follows it. Checking the name
    // makes sure that the bytes changed below belong to text.txt, should the entries above ever
    // change.
    ASSERT_EQ(zip.compare(central + 46, 8, "text.txt"), 0);
    std::string otherCrc = zip;
    otherCrc[local + 14] ^= 1;
    std::string outside = zip;
    // The offset is four little-endian bytes at 42 to 45. Byte 45 is the highest, so 0x7f there
    // gives at least 2130706432.
    outside[central + 45] = 0x7f; // the local header's offset, far past the end

    // With 100 bytes in front, the offsets in the directory are all 100 too small, and the reader
    // has to find the shift itself. The failing cases each leave the other two entries readable.
    struct Case {
        const char* what;
        std::string archive;
        bool reads;
    } cases[] = {
        {"a plain archive", zip, true},
        {"bytes before the archive", std::string(100, 'x') + zip, true},
        {"a local name length of its own", setLe16(zip, local + 26, 9), false},
        {"a local method of its own", setLe16(zip, local + 8, 0), false},
        {"a local CRC of its own", otherCrc, false},
        {"no local header signature", setLe16(zip, local, 0), false},
        {"a local header past the end", outside, false},
    };
    for (const Case& c : cases) {
        DataFolder folder;
        fixtures::writeFile(folder / "data.pak", c.archive);
        ASSERT_TRUE(KResource::addArchive(folder / "data.pak", "")) << c.what;
        EXPECT_EQ(loadText("kept.txt"), "kept") << c.what;
        EXPECT_EQ(loadText("plain.txt"), "plain") << c.what;
        EXPECT_EQ(loadText("text.txt"), c.reads ? text : "<failed>") << c.what;
        if (!c.reads) {
            EXPECT_NE(KSystem::logText().find("'text.txt' in '" + (folder / "data.pak") + "' is damaged"), std::string::npos)
                << c.what << "\n" << KSystem::logText();
        }
    }
}

// A first open reads the local header with the start of the data: whatever
// the local extra field's length and the data's, the bytes come out whole,
// on the first open and on later ones, and after seeking back.
TEST(KResourceArchives, FirstOpensReadPastLocalExtraFieldsOfAnyLength)
{
    // An extra field block of an unknown kind: two bytes of id, two of length.
    auto extra = [](size_t length) {
        // The length goes low byte first: 300 becomes 0x2c and 0x01. The whole field takes 4 bytes
        // more than length, 304 here, and pushes the data that much further from the local header.
        std::string field = {'\xfe', '\xca', static_cast<char>(length), static_cast<char>(length >> 8)};
        return field + std::string(length, 'e');
    };
    const std::string text = fixtures::sampleText(6000);
    const std::string noise = fixtures::noiseBytes(150000); // more compressed data than one read takes
    DataFolder folder;
    const std::vector<ZipEntry> entries = {{"none.txt", text}, {"short.txt", text, true, "", extra(20)},
        {"long.txt", text, true, "", extra(300)}, {"large.bin", noise, true, "", extra(10)}, {"large-long.bin", noise, true, "", extra(1000)}};
    fixtures::writeZip(folder / "data.pak", entries);
    ASSERT_TRUE(KResource::addArchive(folder / "data.pak", ""));
    for (const ZipEntry& entry : entries) {
        for (int open = 0; open < 2; ++open) {
            auto file = KResource::open(entry.name);
            ASSERT_NE(file, nullptr) << entry.name;
            EXPECT_EQ(readSome(*file, entry.data.size()), entry.data) << entry.name << " open " << open;
            ASSERT_TRUE(file->seek(1)) << entry.name;
            EXPECT_EQ(readSome(*file, 100), entry.data.substr(1, 100)) << entry.name;
            EXPECT_FALSE(file->failed()) << entry.name;
        }
    }
}

// Little-endian fields of a zip written by hand.
std::string le(uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
    return out;
}

// Says which 32-bit fields of a directory record hold the marker in place of a value. offset marks
// the local header's offset only. The other two mark both sizes as well, and markersWithoutField
// leaves out the extra field that would hold the real values.
enum class Zip64 { offset, sizesAndOffset, markersWithoutField };

// A zip written by hand whose directory records keep their local header
// offsets, and their sizes if asked, in zip64 extra fields, the way writers
// do past 4 GB; or that put the markers there but leave the field out.
std::string zip64Image(const std::vector<ZipEntry>& entries, Zip64 kind)
{
    constexpr uint64_t kMarker = 0xFFFFFFFF;
    const bool sizes = kind != Zip64::offset;
    std::string locals, directory;
    for (const ZipEntry& entry : entries) {
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
        const std::string body = entry.deflate ? fixtures::rawDeflate(entry.data) : entry.data;
        const std::string method = le(entry.deflate ? Z_DEFLATED : 0, 2);
        // The local field has the sizes only, 16 bytes, uncompressed before compressed. It is
        // written for markersWithoutField too: what is missing there is missing in the directory
        // alone.
        const std::string localExtra = sizes ? le(1, 2) + le(16, 2) + le(entry.data.size(), 8) + le(body.size(), 8) : "";
        // A zip64 field lists just the values whose 32-bit place holds the marker, in a fixed
        // order: uncompressed size, compressed size, offset. That makes 24 bytes with the sizes
        // and 8 with the offset alone.
        const std::string extra = kind == Zip64::markersWithoutField ? ""
            : le(1, 2) + le(sizes ? 24 : 8, 2) + (sizes ? le(entry.data.size(), 8) + le(body.size(), 8) : "") + le(locals.size(), 8);
        directory += le(0x02014b50, 4) + le(45, 2) + le(45, 2) + le(0, 2) + method + le(0, 2) + le(0x58cf, 2) + le(crc, 4) +
            le(sizes ? kMarker : body.size(), 4) + le(sizes ? kMarker : entry.data.size(), 4) + le(entry.name.size(), 2) +
            le(extra.size(), 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(kMarker, 4) + entry.name + extra;
        // Appended only now, since the record above took locals.size() as the offset where this
        // local header starts, 0 for the first entry. The other way round, each offset would point
        // past its entry.
        locals += le(0x04034b50, 4) + le(45, 2) + le(0, 2) + method + le(0, 2) + le(0x58cf, 2) + le(crc, 4) +
            le(sizes ? kMarker : body.size(), 4) + le(sizes ? kMarker : entry.data.size(), 4) + le(entry.name.size(), 2) +
            le(localExtra.size(), 2) + entry.name + localExtra + body;
    }
    const size_t count = entries.size();
    // The end record gives the directory's size and offset as plain 32-bit numbers, so zip64 is
    // confined to the entries. The directory starts where the local parts stop.
    return locals + directory + le(0x06054b50, 4) + le(0, 2) + le(0, 2) + le(count, 2) + le(count, 2) + le(directory.size(), 4) +
        le(locals.size(), 4) + le(0, 2);
}

// Sizes and offsets in zip64 extra fields are read there: from an archive
// that Info-ZIP made with -fz (its sizes, after two other extra fields) and
// from archives written here (offsets too); markers without the field are
// refused as damage.
TEST(KResourceArchives, Zip64FieldsGiveTheSizesAndOffsets)
{
    std::string lines;
    for (int line = 1; line <= 120; ++line)
        lines += "line " + std::to_string(line) + " of a text that Info-ZIP deflates\n";
    // Has to match byte for byte what is packed in infozip-zip64.zip: a change to the text or the
    // names here needs that archive made anew.
    const std::vector<ZipEntry> infoZip = {{"deflated.txt", lines}, {"stored.raw", "kept as it is\n", false},
        {"sounds/note.raw", "a stored file in a folder\n", false}};
    const std::vector<ZipEntry> ours = {{"deflated.txt", fixtures::sampleText(5000)}, {"stored.raw", "stored\n", false},
        {"data/deflated.cfg", fixtures::sampleText(300, 2)}};
    struct Case {
        const char* what;
        std::string archive;
        const std::vector<ZipEntry>& entries;
        bool reads;
    } cases[] = {
        {"Info-ZIP's zip -fz", fixtures::readFile(std::string(STROVA_SOURCE_DIR) + "/tests/Kit/archives/infozip-zip64.zip"), infoZip, true},
        {"zip64 offsets", zip64Image(ours, Zip64::offset), ours, true},
        {"zip64 sizes and offsets", zip64Image(ours, Zip64::sizesAndOffset), ours, true},
        {"zip64 markers without their field", zip64Image(ours, Zip64::markersWithoutField), ours, false},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.archive.empty()) << c.what;
        DataFolder folder;
        fixtures::writeFile(folder / "data.pak", c.archive);
        ASSERT_TRUE(KResource::addArchive(folder / "data.pak", "")) << c.what;
        for (const ZipEntry& entry : c.entries) {
            EXPECT_EQ(loadText(entry.name), c.reads ? entry.data : "<failed>") << c.what << ": " << entry.name;
            if (c.reads) {
                EXPECT_EQ(KResource::getFileInfo(entry.name).size, entry.data.size()) << c.what << ": " << entry.name;
            }
        }
        if (!c.reads) {
            EXPECT_NE(KSystem::logText().find("'stored.raw' in '" + (folder / "data.pak") + "' is damaged"), std::string::npos)
                << c.what << "\n" << KSystem::logText();
        }
    }
}

TEST(KResourceArchives, DamagedTarKeepsTheEntriesBeforeTheDamage)
{
    DataFolder folder;
    std::string image = fixtures::tarImage({{"first.txt", "one"}, {"second.txt", std::string(5000, 's')}});
    // first.txt takes two blocks, so second.txt's header starts at byte 1024, the place the
    // message names. Its data starts at 1536, and 100 of its 5000 bytes remain.
    image.resize(512 * 2 + 512 + 100); // second.txt's data runs past the end
    fixtures::writeFile(folder / "data.pak", image);
    ASSERT_TRUE(KResource::addArchive(folder / "data.pak", ""));
    EXPECT_EQ(loadText("first.txt"), "one");
    EXPECT_FALSE(KResource::getFileInfo("second.txt").exists);
    EXPECT_NE(KSystem::logText().find("is damaged at byte 1024 (entry runs past the end of the file); 1 files kept"), std::string::npos)
        << KSystem::logText();
}

TEST(KResourceArchives, OpenFileOutlivesTheUnmount)
{
    DataFolder folder;
    const std::string text = fixtures::sampleText(50000);
    fixtures::writeZip(folder / "data.pak", {{"deflated.txt", text}, {"stored.txt", text, false}});
    ASSERT_TRUE(KResource::addArchive(folder / "data.pak", ""));
    // Nothing is read from the two files until the archive is unmounted, so each must hold on to
    // all it needs from the archive, whether its bytes are inflated or copied.
    auto deflated = KResource::open("deflated.txt");
    auto stored = KResource::open("stored.txt");
    ASSERT_TRUE(deflated && stored);
    KResource::removeAllArchives();
    EXPECT_EQ(readSome(*deflated, text.size()), text);
    EXPECT_EQ(readSome(*stored, text.size()), text);
}

TEST(KResourceThreads, TwoThreadsReadDifferentEntriesOfOneArchive)
{
    DataFolder folder;
    std::vector<ZipEntry> entries;
    // Mixes the kinds: entries 3, 7, 11 and 15 are stored, and 0, 5, 10 and 15 are locked, so 15
    // is both. Sizes run from 4000 to 18955 bytes, all different, so one entry's contents can't
    // pass for another's.
    for (unsigned i = 0; i < 16; ++i)
        entries.push_back({"data/file" + std::to_string(i) + ".txt", fixtures::sampleText(4000 + 997 * i, i + 1), i % 4 != 3, i % 5 == 0 ? "pw" : ""});
    fixtures::writeZip(folder / "data.pak", entries);
    ASSERT_TRUE(KResource::addArchive(folder / "data.pak", "pw"));

    // Parity splits the entries into even and odd, so the threads never open the same entry but do
    // share the mounted archive. Each counts into an int of its own, which needs no lock because
    // it is looked at only after join.
    auto reader = [&](unsigned parity, int& mismatches) {
        for (int round = 0; round < 40; ++round) {
            for (size_t i = parity; i < entries.size(); i += 2) {
                std::vector<uint8_t> data;
                if (!KResource::loadWholeFile(entries[i].name, data) || std::string(data.begin(), data.end()) != entries[i].data)
                    ++mismatches;
                auto file = KResource::open(entries[i].name);
                if (!file || !file->seek(1000) || readSome(*file, 100) != entries[i].data.substr(1000, 100))
                    ++mismatches;
            }
        }
    };
    int evenMismatches = 0, oddMismatches = 0;
    std::thread even(reader, 0u, std::ref(evenMismatches));
    std::thread odd(reader, 1u, std::ref(oddMismatches));
    even.join();
    odd.join();
    EXPECT_EQ(evenMismatches, 0);
    EXPECT_EQ(oddMismatches, 0);
}

} // namespace
