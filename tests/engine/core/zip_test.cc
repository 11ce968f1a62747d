// Zip reading (CefZipReader, CefZipArchive) over a fixture written here with minizip:
// plain, nested, folder, empty, CRC-damaged and encrypted entries.
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_stream.h"
#include "include/cef_zip_reader.h"
#include "include/wrapper/cef_zip_archive.h"
#include "src/zip/zip_crypto.h"

namespace {

// Twenty-two bytes, so ReadAll's 7-byte buffer takes it in pieces of 7, 7, 7 and 1.
const char kHello[] = "hello world, hello zip";
const char kNested[] = "console.log('nested');";
// SetUp looks this text up in the finished archive to damage it, so it must stay distinct from the
// other contents and names.
const char kDamaged[] = "DAMAGE-ME-PLEASE-0123456789";
const char kSecret[] = "the secret content";

// Gives the entries one fixed time, which ReadsAnEntry checks field by field. The zip date format
// keeps seconds in steps of two, so an even value such as 8 comes back exactly.
zip_fileinfo FixtureInfo() {
  zip_fileinfo info = {};
  info.tmz_date.tm_year = 2021;
  info.tmz_date.tm_mon = 2;  // March (0-based)
  info.tmz_date.tm_mday = 4;
  info.tmz_date.tm_hour = 5;
  info.tmz_date.tm_min = 6;
  info.tmz_date.tm_sec = 8;
  return info;
}

// Adds one unencrypted entry from start to finish. These helpers return void because the ASSERT
// macros can only be used in void functions. The CRC passed here serves encryption only. Without a
// password minizip works out the recorded CRC from the bytes written.
void AddEntry(zipFile zf, const char* name, const std::string& data, bool stored) {
  zip_fileinfo info = FixtureInfo();
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()),
                          static_cast<uInt>(data.size()));
  // Method 0 stores the bytes as they are, which SetUp needs to find the damaged entry's text.
  // Negative window bits select raw deflate, the form zip entries hold.
  ASSERT_EQ(zipOpenNewFileInZip3(zf, name, &info, nullptr, 0, nullptr, 0, nullptr,
                                 stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                 -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, crc),
            ZIP_OK);
  // An entry with no data, such as a folder, is just opened and closed and still gets its place in
  // the directory.
  if (!data.empty()) {
    ASSERT_EQ(zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
  }
  ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
}

// Writes an entry encrypted with the traditional PKWARE scheme: raw deflate data behind the
// 12-byte encryption header, written raw with the "encrypted" flag.
void AddEncryptedEntry(zipFile zf, const char* name, const std::string& data,
                       const std::string& password, uint64_t declared_size = UINT64_MAX) {
  // The CRC is taken over the plain text, before compression and encryption. It is used twice: for
  // the check byte in the encryption header and for the CRC recorded when the entry is closed.
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()),
                          static_cast<uInt>(data.size()));
  // The buffer has to take the whole output at once, because deflate is called a single time with
  // Z_FINISH and anything but Z_STREAM_END fails.
  std::string deflated(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z_stream zs = {};
  ASSERT_EQ(deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL,
                         Z_DEFAULT_STRATEGY),
            Z_OK);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(deflated.data());
  zs.avail_out = static_cast<uInt>(deflated.size());
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  // What deflate left unused is cut off. Otherwise the padding would be encrypted and counted as
  // part of the entry.
  deflated.resize(deflated.size() - zs.avail_out);
  deflateEnd(&zs);

  // Ten fixed bytes plus the two CRC bytes below make up the 12-byte header. Fixed bytes give the
  // same archive on every run.
  std::string body = "0123456789";  // the header's random part
  body.push_back(static_cast<char>((crc >> 16) & 0xFF));
  // A reader decrypts the header and compares this last byte with the top byte of the CRC. For a
  // CRC of 0xAABBCCDD the two bytes pushed are 0xBB and then 0xAA.
  body.push_back(static_cast<char>((crc >> 24) & 0xFF));  // the check byte
  body += deflated;
  cefengine::ZipCryptoKeys keys(password);
  // Header and data go through in one call because the keys change with each byte processed. Fresh
  // keys for the data would give bytes no reader could decrypt. The encryption is done in place,
  // so body is then ready to write.
  keys.Encrypt(reinterpret_cast<unsigned char*>(body.data()), body.size());

  zip_fileinfo info = FixtureInfo();
  // In raw mode minizip takes the bytes as already compressed and neither deflates nor encrypts
  // them. It therefore can't know the original size or CRC, and both must be handed over when the
  // entry is closed.
  ASSERT_EQ(zipOpenNewFileInZip4_64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 1 /* raw */, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1 /* encrypted */, 0),
            ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(zf, body.data(), static_cast<unsigned>(body.size())), ZIP_OK);
  // UINT64_MAX stands for the true size. A different value falsifies only the uncompressed size,
  // since minizip counts the compressed bytes itself.
  ASSERT_EQ(zipCloseFileInZipRaw64(zf, declared_size == UINT64_MAX ? data.size() : declared_size,
                                    crc),
            ZIP_OK);
}

// A stored entry whose header claims |declared_size| bytes whatever it holds.
void AddLyingStoredEntry(zipFile zf, const char* name, const std::string& data,
                         uint64_t declared_size) {
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()),
                          static_cast<uInt>(data.size()));
  zip_fileinfo info = FixtureInfo();
  // Method 0 together with raw mode writes the data untouched and lets the size be stated freely
  // on closing. The CRC stays true to the data, so the size is the only false claim.
  ASSERT_EQ(zipOpenNewFileInZip4_64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                                    1 /* raw */, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                    nullptr, 0, 0, 0, 0),
            ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
  ASSERT_EQ(zipCloseFileInZipRaw64(zf, declared_size, crc), ZIP_OK);
}

// Builds a fresh archive for each test. The order of the entries matters: ListsEntries expects it,
// and the archive test relies on the encrypted entry coming last, since loading stops there
// without the password.
class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/engine_zip_XXXXXX";
    // mkstemp creates the file to reserve a unique name. The descriptor isn't needed, because
    // minizip opens the path itself and overwrites the empty file.
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
    zipFile zf = zipOpen64(path_.c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(zf);
    AddEntry(zf, "Hello.TXT", kHello, false);
    AddEntry(zf, "dir/", "", true);
    AddEntry(zf, "dir/Nested.JS", kNested, false);
    AddEntry(zf, "empty.txt", "", false);
    // Stored rather than deflated, so that its text appears literally in the archive and can be
    // found below.
    AddEntry(zf, "damaged.txt", kDamaged, true);
    AddEncryptedEntry(zf, "secret.txt", kSecret, "pw");
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);

    // Damage the stored entry's data so that its CRC no longer matches.
    std::ifstream in(path_, std::ios::binary);
    // Read back only after zipClose, which writes the central directory. Before that the file is
    // not a complete archive.
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = bytes_.find(kDamaged);
    ASSERT_NE(at, std::string::npos);
    // One letter changes from 'D' to 'd'. The length stays the same, so offsets and sizes remain
    // valid and only the CRC disagrees.
    bytes_[at] = 'd';
    // The stream is closed when SetUp returns, so the damaged bytes are in the file before a test
    // body opens it.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }
  void TearDown() override { unlink(path_.c_str()); }

  CefRefPtr<CefStreamReader> FileStream() { return CefStreamReader::CreateForFile(path_); }
  CefRefPtr<CefStreamReader> MemoryStream() {
    return CefStreamReader::CreateForData(bytes_.data(), bytes_.size());
  }

  // Reads the open entry to its end through a deliberately small buffer, so that reading has to
  // carry on across calls. A negative result ends the loop just as zero does, so callers learn of
  // a failure from CloseFile.
  static std::string ReadAll(CefRefPtr<CefZipReader> r) {
    std::string out;
    char buf[7];
    int n;
    while ((n = r->ReadFile(buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }

  std::string path_;
  // The archive as it stands after the damage, equal to the file's contents, so tests may use
  // either stream.
  std::string bytes_;
};

TEST_F(ZipTest, ListsEntries) {
  CefRefPtr<CefZipReader> r = CefZipReader::Create(FileStream());
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->MoveToFirstFile());
  std::vector<std::string> names;
  std::vector<int64> sizes;
  // MoveToFirstFile already stands on an entry, so the entry is recorded before moving on. Testing
  // MoveToNextFile first would lose Hello.TXT.
  do {
    names.push_back(r->GetFileName().ToString());
    sizes.push_back(r->GetFileSize());
  } while (r->MoveToNextFile());
  EXPECT_EQ(names, (std::vector<std::string>{"Hello.TXT", "dir/", "dir/Nested.JS", "empty.txt",
                                             "damaged.txt", "secret.txt"}));
  EXPECT_EQ(sizes[0], static_cast<int64>(strlen(kHello)));
  EXPECT_EQ(sizes[1], 0);
  // The size comes from the directory, so it is known for the encrypted entry without its
  // password.
  EXPECT_EQ(sizes[5], static_cast<int64>(strlen(kSecret)));
}

TEST_F(ZipTest, ReadsAnEntry) {
  CefRefPtr<CefZipReader> r = CefZipReader::Create(MemoryStream());
  ASSERT_TRUE(r);
  // The second argument asks for an exact match of case. "hello.txt" finds Hello.TXT without it
  // and nothing with it.
  ASSERT_TRUE(r->MoveToFile("hello.txt", false));
  EXPECT_FALSE(r->MoveToFile("hello.txt", true));
  ASSERT_TRUE(r->MoveToFile("Hello.TXT", true));
  CefTime t = r->GetFileLastModified();
  EXPECT_EQ(t.year, 2021);
  // CefTime counts months from 1, minizip from 0, so the 2 written by the fixture is read as 3.
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day_of_month, 4);
  EXPECT_EQ(t.hour, 5);
  EXPECT_EQ(t.minute, 6);
  EXPECT_EQ(t.second, 8);
  // Days of the week count from Sunday as 0.
  EXPECT_EQ(t.day_of_week, 4);  // a Thursday
  ASSERT_TRUE(r->OpenFile(""));
  EXPECT_FALSE(r->Eof());
  EXPECT_EQ(ReadAll(r), kHello);
  EXPECT_TRUE(r->Eof());
  // Tell counts uncompressed bytes, 22 here, whatever the entry takes up in the archive.
  EXPECT_EQ(r->Tell(), static_cast<int64>(strlen(kHello)));
  EXPECT_TRUE(r->CloseFile());
  EXPECT_FALSE(r->CloseFile());  // nothing open
  EXPECT_TRUE(r->Close());
  // Closing the reader is final: it can no longer be moved to an entry.
  EXPECT_FALSE(r->MoveToFirstFile());
}

TEST_F(ZipTest, EncryptedEntryNeedsItsPassword) {
  CefRefPtr<CefZipReader> r = CefZipReader::Create(FileStream());
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->MoveToFile("secret.txt", true));
  EXPECT_FALSE(r->OpenFile(""));
  if (r->OpenFile("wrong")) {
    // The check byte lets one wrong password in 256 through; the CRC still catches it.
    ReadAll(r);
    EXPECT_FALSE(r->CloseFile());
  }
  // A refused or failed open leaves the reader on the same entry, so the right password can be
  // tried without moving again.
  ASSERT_TRUE(r->OpenFile("pw"));
  EXPECT_EQ(ReadAll(r), kSecret);
  EXPECT_TRUE(r->CloseFile());
}

TEST_F(ZipTest, CrcMismatchFailsCloseFile) {
  CefRefPtr<CefZipReader> r = CefZipReader::Create(FileStream());
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->MoveToFile("damaged.txt", true));
  ASSERT_TRUE(r->OpenFile(""));
  const std::string data = ReadAll(r);
  // The damaged data is delivered in full, all 27 bytes. The mismatch shows only in CloseFile's
  // result, so a caller that ignores it takes bad data for good.
  EXPECT_EQ(data.size(), strlen(kDamaged));
  EXPECT_FALSE(r->CloseFile());
}

// Sizes in an entry's header are claims: an entry claiming gigabytes costs only what it holds,
// and one that inflates past its claim is refused.
TEST(ZipSizeTest, EntriesAreReadAsTheyArriveAndNeverPastTheirDeclaredSize) {
  char tmpl[] = "/tmp/engine_zip_sizes_XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string path = tmpl;
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_TRUE(zf);
  AddEntry(zf, "fine.txt", kHello, false);
  // 0xF0000000 is 4,026,531,840 bytes, just under 4 GiB, claimed by an entry that holds three.
  AddLyingStoredEntry(zf, "huge.txt", "abc", 0xF0000000u);
  AddEncryptedEntry(zf, "huge-secret.txt", "xyz", "pw", 0xF0000000u);
  // Last: an entry that cannot be opened ends the archive's loading.
  AddEncryptedEntry(zf, "grows.txt", std::string(1000, 'a'), "pw", 10);
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);

  CefRefPtr<CefZipArchive> archive = new CefZipArchive();
  // Only fine.txt counts. The two entries with huge claims hold less than they declare and are
  // left out, and grows.txt then ends the loading.
  EXPECT_EQ(archive->Load(CefStreamReader::CreateForFile(path), "pw", true), 1u);
  EXPECT_TRUE(archive->HasFile("fine.txt"));

  CefRefPtr<CefZipReader> reader = CefZipReader::Create(CefStreamReader::CreateForFile(path));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->MoveToFile("grows.txt", true));
  // The password is right, but the data inflates to 1000 bytes against a claim of 10, and the
  // refusal comes when opening, before any read.
  EXPECT_FALSE(reader->OpenFile("pw"));
  ASSERT_TRUE(reader->MoveToFile("huge-secret.txt", true));
  // Opening may succeed or be refused. If it succeeds, the read gives just the three bytes held.
  // The recorded CRC is right for "xyz", so the failing close comes from the shortfall against the
  // declared size.
  if (reader->OpenFile("pw")) {
    char buffer[16];
    EXPECT_EQ(3, reader->ReadFile(buffer, sizeof(buffer)));
    EXPECT_FALSE(reader->CloseFile());
  }
  unlink(path.c_str());
}

TEST(StreamTest, AnEmptyMemoryStreamReadsNothing) {
  // No data still gives a stream object, not null. It is at its end after a read that returns
  // nothing.
  CefRefPtr<CefStreamReader> empty = CefStreamReader::CreateForData(nullptr, 0);
  ASSERT_TRUE(empty);
  char buffer[4];
  EXPECT_EQ(0u, empty->Read(buffer, 1, sizeof(buffer)));
  EXPECT_EQ(1, empty->Eof());
}

TEST_F(ZipTest, NotAZip) {
  char junk[] = "this is not a zip archive at all, not even close.";
  EXPECT_FALSE(CefZipReader::Create(CefStreamReader::CreateForData(junk, sizeof(junk))));
  // A missing stream is answered with a null reader, like an unreadable one.
  EXPECT_FALSE(CefZipReader::Create(nullptr));
  CefRefPtr<CefZipArchive> archive = new CefZipArchive();
  EXPECT_EQ(archive->Load(CefStreamReader::CreateForData(junk, sizeof(junk)), "", true), 0u);
  EXPECT_EQ(archive->GetFileCount(), 0u);
}

TEST_F(ZipTest, ArchiveLoadsLowerCasedNames) {
  CefRefPtr<CefZipArchive> archive = new CefZipArchive();
  // Stops at the encrypted entry; skips the folder, the empty file and the damaged entry.
  EXPECT_EQ(archive->Load(FileStream(), "", true), 2u);
  EXPECT_TRUE(archive->HasFile("hello.txt"));
  // Lookups ignore case as well: names are kept in lower case, and the name asked for may be in
  // any case.
  EXPECT_TRUE(archive->HasFile("HELLO.txt"));
  EXPECT_TRUE(archive->HasFile("dir/nested.js"));
  EXPECT_FALSE(archive->HasFile("dir/"));
  EXPECT_FALSE(archive->HasFile("empty.txt"));
  EXPECT_FALSE(archive->HasFile("damaged.txt"));
  EXPECT_FALSE(archive->HasFile("secret.txt"));
  CefZipArchive::FileMap files;
  EXPECT_EQ(archive->GetFiles(files), 2u);
  // The map is ordered by name, so "dir/nested.js" comes before "hello.txt" although it was loaded
  // second.
  EXPECT_EQ(files.begin()->first.ToString(), "dir/nested.js");

  CefRefPtr<CefZipArchive::File> f = archive->GetFile("Dir/Nested.js");
  ASSERT_TRUE(f);
  // The data is compared by its length, as nothing promises a terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f->GetData()), f->GetDataSize()), kNested);
  CefRefPtr<CefStreamReader> s = f->GetStreamReader();
  // Zeroed and larger than the 22 bytes read, so the text is terminated for the string comparison
  // below.
  char buf[64] = {};
  EXPECT_EQ(s->Read(buf, 1, sizeof(buf)), strlen(kNested));
  EXPECT_STREQ(buf, kNested);
  EXPECT_FALSE(archive->GetFile("missing"));

  // With the password the encrypted entry loads too; existing names are kept or replaced.
  EXPECT_EQ(archive->Load(FileStream(), "pw", false), 1u);
  EXPECT_EQ(archive->GetFileCount(), 3u);
  EXPECT_EQ(archive->Load(MemoryStream(), "pw", true), 3u);
  EXPECT_EQ(archive->GetFileCount(), 3u);
  // This reference is held across RemoveFile and Clear to show that the file's data does not
  // depend on the archive.
  CefRefPtr<CefZipArchive::File> secret = archive->GetFile("SECRET.TXT");
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->GetDataSize(), strlen(kSecret));
  EXPECT_TRUE(archive->RemoveFile("secret.txt"));
  EXPECT_FALSE(archive->RemoveFile("secret.txt"));
  EXPECT_EQ(archive->GetFileCount(), 2u);
  archive->Clear();
  EXPECT_EQ(archive->GetFileCount(), 0u);
  // A file taken out stays usable after the archive is cleared.
  EXPECT_EQ(secret->GetDataSize(), strlen(kSecret));
}

}  // namespace
