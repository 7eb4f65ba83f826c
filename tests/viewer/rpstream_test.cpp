// The report stream: memory limit and the move to a temporary file, the
// temporary file's life, read-only shared access to an opened report file,
// and the whole-stream copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "rpstream.h"
#include "rptestutil.h"

using namespace platform;
using rptest::Bytes;

namespace {

Bytes Pattern(int size, int seed = 7) {
  Bytes b(size);
  for (int i = 0; i < size; ++i)
    b[i] = static_cast<uint8_t>((i * 31 + seed + i / 251) & 0xFF);
  return b;
}

Bytes ReadAll(TStream& s) {
  int size = s.Size();
  Bytes b(size);
  s.SetPosition(0);
  s.ReadBuffer(b.data(), size);
  return b;
}

std::string TempFolder() {
  char temp[MAX_PATH + 1];
  GetTempPathA(sizeof temp, temp);
  return temp;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// Records the sizes of the pieces written into it.
class PieceStream : public TMemoryStream {
public:
  int Write(const void* buffer, int count) override {
    pieces.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
  std::vector<int> pieces;
};

// Takes only half of what it is offered.
class ShortStream : public TMemoryStream {
public:
  int Write(const void* buffer, int count) override {
    return TMemoryStream::Write(buffer, count / 2);
  }
};

// A report stream whose temporary file refuses the memory image.
class FailingMoveStream : public TRpStream {
public:
  FailingMoveStream() : TRpStream(100) {}
  std::string attempted;

protected:
  std::unique_ptr<TStream> CreateTempStream(const std::string& fileName) override {
    attempted = fileName;
    return std::unique_ptr<TStream>(new ShortStream);
  }
};

} // namespace

TEST(RpStream, StaysInMemoryAtTheLimitAndMovesOneByteLater) {
  Bytes data = Pattern(100001);
  std::string name;
  {
    TRpStream s(100000);
    EXPECT_EQ(s.Write(data.data(), 100000), 100000);
    EXPECT_TRUE(s.InMemory());
    EXPECT_TRUE(s.TempFileName().empty());
    EXPECT_EQ(s.Write(data.data() + 100000, 1), 1);
    ASSERT_FALSE(s.InMemory());
    name = s.TempFileName();
    EXPECT_EQ(BaseName(name).substr(0, 3), "RPF");
    EXPECT_EQ(name.substr(0, TempFolder().size()), TempFolder());
    EXPECT_TRUE(rptest::FileExists(name));
    EXPECT_EQ(s.Position(), 100001);
    EXPECT_EQ(ReadAll(s), data);

    // Patching an earlier offset (as a forward link is patched) keeps the size.
    s.SetPosition(50);
    int32_t link = 0x12345678;
    s.WriteBuffer(&link, 4);
    EXPECT_EQ(s.Size(), 100001);
    std::memcpy(data.data() + 50, &link, 4);
    EXPECT_EQ(ReadAll(s), data);
  }
  EXPECT_FALSE(rptest::FileExists(name));
}

TEST(RpStream, AMoveThatFailsLeavesNoFileAndStaysInMemory) {
  Bytes data = Pattern(150);
  FailingMoveStream s;
  s.WriteBuffer(data.data(), 100);
  EXPECT_THROW(s.Write(data.data() + 100, 50), EWriteError);
  EXPECT_TRUE(s.InMemory());
  EXPECT_TRUE(s.TempFileName().empty());
  ASSERT_FALSE(s.attempted.empty());
  EXPECT_EQ(BaseName(s.attempted).substr(0, 3), "RPF");
  EXPECT_FALSE(rptest::FileExists(s.attempted));
  EXPECT_EQ(ReadAll(s), data);

  // No temporary folder at all: the create error, and the stream goes on in memory.
  char saved[MAX_PATH + 1] = {0};
  DWORD had = GetEnvironmentVariableA("TMP", saved, sizeof saved);
  SetEnvironmentVariableA("TMP", "C:\\no such folder\\deeper\\");
  {
    TRpStream t(10);
    t.WriteBuffer(data.data(), 10);
    try {
      t.Write(data.data() + 10, 5);
      ADD_FAILURE() << "no create error";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot create file ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(t.InMemory());
    EXPECT_EQ(ReadAll(t), Bytes(data.begin(), data.begin() + 15));
  }
  SetEnvironmentVariableA("TMP", had ? saved : nullptr);
}

TEST(RpStream, OpenedFileIsReadOnlySharedAndNeverDeleted) {
  std::string folder = rptest::ScratchFolder("stream");
  std::string name = folder + "report.rpf";
  Bytes data = Pattern(30000);
  rptest::WriteFileBytes(name, data);

  // Another program holds the file open for writing and lets others read and write.
  HANDLE writer = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  {
    TRpStream s(name);
    EXPECT_FALSE(s.InMemory());
    EXPECT_EQ(s.Size(), 30000);
    EXPECT_EQ(ReadAll(s), data);
    // Writing stores nothing.
    s.SetPosition(0);
    uint8_t junk[4] = {1, 2, 3, 4};
    EXPECT_EQ(s.Write(junk, 4), 0);
    // While we show it, others can still open it for reading and writing.
    HANDLE other = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
  }
  CloseHandle(writer);
  EXPECT_EQ(rptest::ReadFileBytes(name), data);

  try {
    TRpStream missing(folder + "missing.rpf");
    ADD_FAILURE() << "opened a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + folder + "missing.rpf");
  }
  DeleteFileA(name.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(RpStream, SaveToStreamCopiesInPiecesOfOneBuffer) {
  struct Case {
    int size;
    std::vector<int> pieces;
  };
  const std::vector<Case> cases = {
      {0, {}},
      {25600, {10240, 10240, 5120}},
      {10240, {10240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TRpStream s(1000000);
    Bytes data = Pattern(c.size);
    s.WriteBuffer(data.data(), c.size);
    s.SetPosition(3);
    PieceStream dest;
    s.SaveToStream(dest);
    EXPECT_EQ(dest.pieces, c.pieces);
    EXPECT_EQ(ReadAll(dest), data);
    EXPECT_EQ(s.Position(), c.size);
  }
  // Copy of a stream that lives on its temporary file.
  TRpStream big(1000);
  Bytes data = Pattern(40000, 3);
  big.WriteBuffer(data.data(), 40000);
  ASSERT_FALSE(big.InMemory());
  TMemoryStream dest;
  big.SaveToStream(dest);
  EXPECT_EQ(ReadAll(dest), data);

  ShortStream refusing;
  EXPECT_THROW(big.SaveToStream(refusing), EWriteError);
}
