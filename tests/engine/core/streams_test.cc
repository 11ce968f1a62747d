// Streams: files, memory, handlers; errno after a failed create; items really written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "include/cef_stream.h"

namespace {

// mkdtemp writes the generated name over the six X's, so the template has to be a writable array
// and not a pointer to a literal. The result is copied into a std::string before the array goes
// out of scope.
std::string TempDir() {
  char tmpl[] = "/tmp/engine_streams_XXXXXX";
  char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

TEST(StreamsTest, FileWriteThenRead) {
  const std::string dir = TempDir();
  const std::string path = dir + "/a.bin";
  {
    // The writer lives in an inner block so that its last reference is gone before the same path
    // is opened for reading.
    CefRefPtr<CefStreamWriter> w = CefStreamWriter::CreateForFile(path);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->MayBlock());
    // The arguments are item size and item count, as in fwrite. Three items of 2 bytes give a
    // return of 3, while Tell counts bytes and gives 6.
    EXPECT_EQ(w->Write("abcdef", 2, 3), 3u);
    EXPECT_EQ(w->Tell(), 6);
    EXPECT_EQ(w->Write("", 1, 0), 0u);
    EXPECT_EQ(w->Flush(), 0);
  }
  CefRefPtr<CefStreamReader> r = CefStreamReader::CreateForFile(path);
  ASSERT_TRUE(r);
  char buf[8] = {};
  EXPECT_EQ(r->Read(buf, 1, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(r->Tell(), 4);
  // Four of the six bytes are already read, so asking for 8 gives the last 2. Running into the end
  // is what makes Eof true.
  EXPECT_EQ(r->Read(buf, 1, 8), 2u);
  EXPECT_TRUE(r->Eof());
  // A successful seek has to clear the end state left by the short read above.
  EXPECT_EQ(r->Seek(1, SEEK_SET), 0);
  EXPECT_FALSE(r->Eof());
  // One item of 5 bytes, read from offset 1, spans "bcdef". The result is 1 because items are
  // counted, not bytes.
  EXPECT_EQ(r->Read(buf, 5, 1), 1u);
  EXPECT_EQ(std::string(buf, 5), "bcdef");
  // The end is offset 6, so moving back by 2 lands on 4.
  EXPECT_EQ(r->Seek(-2, SEEK_END), 0);
  EXPECT_EQ(r->Tell(), 4);
  // A new writer truncates.
  { CefRefPtr<CefStreamWriter> w = CefStreamWriter::CreateForFile(path); }
  struct stat st;
  // Nothing was written through the second writer, so the drop from 6 bytes to 0 comes from
  // opening alone. This is an ASSERT because st holds nothing usable if stat fails.
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // rmdir removes an empty directory only, so the file has to go first.
  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(StreamsTest, FailedCreateLeavesErrnoOfTheOpen) {
  const std::string dir = TempDir();
  // errno is reset before each create, so a value left by an earlier step cannot satisfy the check
  // that follows.
  errno = 0;
  EXPECT_FALSE(CefStreamReader::CreateForFile(dir + "/missing"));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  // The writer creates a missing file but not missing parent directories.
  EXPECT_FALSE(CefStreamWriter::CreateForFile(dir + "/no/such/parent"));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_FALSE(CefStreamWriter::CreateForFile(dir));
  EXPECT_EQ(errno, EISDIR);
  errno = 0;
  // Linux lets a directory be opened read-only, so for the reader this error has to come from a
  // step beyond the plain open.
  EXPECT_FALSE(CefStreamReader::CreateForFile(dir));
  EXPECT_EQ(errno, EISDIR);
  // Root bypasses permission bits and could open a file of mode 0, so this part runs for other
  // users.
  if (geteuid() != 0) {
    const std::string locked = dir + "/locked";
    { CefRefPtr<CefStreamWriter> w = CefStreamWriter::CreateForFile(locked); }
    chmod(locked.c_str(), 0);
    errno = 0;
    EXPECT_FALSE(CefStreamReader::CreateForFile(locked));
    EXPECT_EQ(errno, EACCES);
    // Removing a name needs write permission on the directory, not on the file, so mode 0 does not
    // stop the cleanup.
    unlink(locked.c_str());
  }
  rmdir(dir.c_str());
}

TEST(StreamsTest, FileDescriptorsAreCloseOnExec) {
  const std::string dir = TempDir();
  const std::string path = dir + "/c";
  CefRefPtr<CefStreamWriter> w = CefStreamWriter::CreateForFile(path);
  ASSERT_TRUE(w);
  // The newest descriptor is the writer's.
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  bool found = false;
  // open hands out the lowest free number, so the writer's descriptor is expected just below the
  // probe's. The scan goes down and stops at 3, leaving out the standard streams.
  for (int k = fd - 1; k > 2 && !found; --k) {
    char link[64], target[512];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", k);
    // readlink adds no terminating NUL, so the string is built from the returned length.
    ssize_t n = readlink(link, target, sizeof(target) - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) {
      found = true;
      EXPECT_TRUE(fcntl(k, F_GETFD) & FD_CLOEXEC);
    }
  }
  close(fd);
  // Without this check, a loop that matched no descriptor would pass without having looked at the
  // flag.
  EXPECT_TRUE(found);
  w = nullptr;
  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(StreamsTest, WriteReturnsItemsReallyWritten) {
  CefRefPtr<CefStreamWriter> w = CefStreamWriter::CreateForFile("/dev/full");
  ASSERT_TRUE(w);
  char big[1 << 16] = {};
  // /dev/full refuses every byte once the stdio buffer is flushed.
  size_t total = 0;
  // Four writes of 65536 bytes ask for 262144 in total, more than stdio normally buffers, so the
  // device's refusal shows up inside the loop. The check is for less than the total, not for 0,
  // because bytes taken into the buffer may count as written.
  for (int k = 0; k < 4; ++k) total += w->Write(big, 1, sizeof(big));
  EXPECT_LT(total, 4u * sizeof(big));
}

TEST(StreamsTest, MemoryReaderCopiesAndSeeks) {
  char data[] = "0123456789";
  CefRefPtr<CefStreamReader> r = CefStreamReader::CreateForData(data, 10);
  data[0] = 'X';  // copied on create
  EXPECT_FALSE(r->MayBlock());
  char buf[16] = {};
  EXPECT_EQ(r->Read(buf, 3, 2), 2u);
  EXPECT_EQ(std::string(buf, 6), "012345");
  EXPECT_EQ(r->Read(buf, 3, 2), 1u);  // one whole item left, then a partial one
  // Nine of the ten bytes made up whole items, so less than one 3-byte item can be left.
  EXPECT_EQ(r->Read(buf, 3, 1), 0u);
  EXPECT_TRUE(r->Eof());
  EXPECT_EQ(r->Seek(0, SEEK_SET), 0);
  // Valid positions run from 0 to the length, 10, so -1 and 11 are refused. The seek from the end
  // does not depend on where a refused seek left the position: 10 - 3 = 7.
  EXPECT_EQ(r->Seek(-1, SEEK_SET), -1);
  EXPECT_EQ(r->Seek(11, SEEK_SET), -1);
  EXPECT_EQ(r->Seek(-3, SEEK_END), 0);
  EXPECT_EQ(r->Tell(), 7);
  // 7 + 1 = 8 leaves two bytes, so the read of 10 below is cut to "89".
  EXPECT_EQ(r->Seek(1, SEEK_CUR), 0);
  EXPECT_EQ(r->Read(buf, 1, 10), 2u);
  EXPECT_EQ(std::string(buf, 2), "89");
  // Null data with length 0 still gives a usable reader. It is at its end before a read has been
  // tried.
  CefRefPtr<CefStreamReader> empty = CefStreamReader::CreateForData(nullptr, 0);
  EXPECT_TRUE(empty->Eof());
  EXPECT_EQ(empty->Read(buf, 1, 1), 0u);
}

class RecordingWriteHandler : public CefWriteHandler {
 public:
  // Appends size * n bytes but returns n, since the contract counts items. "xy" as two 1-byte
  // items stores 2 bytes and returns 2.
  size_t Write(const void* ptr, size_t size, size_t n) override {
    data.append(static_cast<const char*>(ptr), size * n);
    return n;
  }
  // -1 reports failure: the data can only grow at its end, which is why Tell can give its length
  // as the position.
  int Seek(int64, int) override { return -1; }
  int64 Tell() override { return static_cast<int64>(data.size()); }
  int Flush() override { return 0; }
  bool MayBlock() override { return false; }
  std::string data;
  IMPLEMENT_REFCOUNTING(RecordingWriteHandler);
};

TEST(StreamsTest, HandlerStreams) {
  // The test keeps its own reference so that it can look at data while the writer uses the
  // handler. The bytes are expected there right after Write, without a Flush.
  CefRefPtr<RecordingWriteHandler> h = new RecordingWriteHandler();
  CefRefPtr<CefStreamWriter> w = CefStreamWriter::CreateForHandler(h.get());
  EXPECT_EQ(w->Write("xy", 1, 2), 2u);
  EXPECT_EQ(h->data, "xy");
  EXPECT_EQ(w->Tell(), 2);
  // A null handler gives a null stream, not a stream that fails later.
  EXPECT_FALSE(CefStreamWriter::CreateForHandler(nullptr));
  EXPECT_FALSE(CefStreamReader::CreateForHandler(nullptr));
}

}  // namespace
