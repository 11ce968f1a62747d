// The wire form of values between processes.
#include <gtest/gtest.h>

#include "src/ipc/value_codec.h"

namespace {

// Builds a new list on each call, so a decoded copy is compared with an independent one. The
// entries are picked to be easy to confuse or lose: int 1 beside double 1.0, an empty string, an
// empty nested list and negative zero.
CefRefPtr<CefListValue> Sample() {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetNull(0);
  list->SetBool(1, false);
  list->SetInt(2, 1);
  list->SetDouble(3, 1.0);
  list->SetString(4, "");
  // Starts with a zero byte, so code that treated the data as a C string would lose it all; the
  // round trip expects size 3.
  const char bytes[] = {0, 1, 2};
  list->SetBinary(5, CefBinaryValue::Create(bytes, sizeof(bytes)));
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetList("list", CefListValue::Create());
  dict->SetDouble("nan-free", -0.0);
  list->SetDictionary(6, dict);
  return list;
}

}  // namespace

TEST(ValueCodecTest, RoundTripKeepsEveryTypeExactly) {
  CefRefPtr<CefListValue> decoded = cefengine::DecodeListValue(cefengine::EncodeListValue(Sample()));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->IsEqual(Sample()));
  // Entries 2 and 3 hold the same number, so the types are checked by name to show that neither
  // turned into the other.
  EXPECT_EQ(VTYPE_INT, decoded->GetType(2));
  EXPECT_EQ(VTYPE_DOUBLE, decoded->GetType(3));
  EXPECT_EQ(VTYPE_NULL, decoded->GetType(0));
  EXPECT_EQ(3u, decoded->GetBinary(5)->GetSize());
}

TEST(ValueCodecTest, BrokenInputIsRefused) {
  std::string bytes = cefengine::EncodeListValue(Sample());
  // Cuts to nothing, to one byte, to half and to one byte short. The last is the tightest case,
  // with just the final byte absent.
  for (size_t cut : {size_t(0), size_t(1), bytes.size() / 2, bytes.size() - 1})
    EXPECT_FALSE(cefengine::DecodeListValue(bytes.substr(0, cut))) << cut;
  // Decoding must use up the input exactly; one spare byte after a complete list is refused as
  // well.
  EXPECT_FALSE(cefengine::DecodeListValue(bytes + "x"));
  // A count far beyond the bytes that follow.
  EXPECT_FALSE(cefengine::DecodeListValue(std::string("\xff\xff\xff\x7f", 4)));
}

TEST(ValueCodecTest, NestingBeyondTheLimitIsRefused) {
  CefRefPtr<CefListValue> deep = CefListValue::Create();
  // Builds from the inside out: each turn puts the list so far into a new one, so 300 turns leave
  // 301 lists within each other.
  for (int i = 0; i < 300; ++i) {
    CefRefPtr<CefListValue> outer = CefListValue::Create();
    outer->SetList(0, deep);
    deep = outer;
  }
  EXPECT_FALSE(cefengine::DecodeListValue(cefengine::EncodeListValue(deep)));
}

// A frame is its payload's size, then the payload; a process message's frame is the one of the
// list [kind, name, arguments], with text of every kind in the name.
TEST(ValueCodecTest, FramesCarryTheirSizeAndAProcessMessageFrameIsItsList) {
  const std::string payload = cefengine::EncodeListValue(Sample());
  const std::string frame = cefengine::EncodeFrame(Sample());
  ASSERT_EQ(cefengine::kFrameHeaderSize + payload.size(), frame.size());
  // The header holds the size with its low byte first. A size of 300 is stored as 44, 1, 0, 0 and
  // read back as 44 + 256. The unsigned char casts stop bytes from 128 up turning negative, and
  // the last byte is widened before its shift so it cannot run into the sign bit of an int.
  const uint32_t size = static_cast<unsigned char>(frame[0]) |
                        static_cast<unsigned char>(frame[1]) << 8 |
                        static_cast<unsigned char>(frame[2]) << 16 |
                        static_cast<uint32_t>(static_cast<unsigned char>(frame[3])) << 24;
  EXPECT_EQ(payload.size(), size);
  EXPECT_EQ(payload, frame.substr(cefengine::kFrameHeaderSize));

  // Covers an empty name, plain ASCII, characters of two, three and four UTF-8 bytes, and a lone
  // surrogate, which has no valid UTF-8 form.
  const CefString names[] = {CefString(""), CefString("echo"),
                             CefString("gr\xc3\xbc\xc3\x9f, \xe2\x9c\x93 and \xf0\x9f\x8e\xae"),
                             CefString(std::u16string(u"lone \xd800 surrogate"))};
  for (const CefString& name : names) {
    // Null arguments must encode like an empty list, which is why the hand-built list gets a fresh
    // one in that case.
    for (CefRefPtr<CefListValue> arguments : {Sample(), CefRefPtr<CefListValue>()}) {
      CefRefPtr<CefListValue> list = CefListValue::Create();
      list->SetInt(0, 10);
      list->SetString(1, name);
      list->SetList(2, arguments ? arguments : CefListValue::Create());
      EXPECT_EQ(cefengine::EncodeFrame(list),
                cefengine::EncodeProcessMessageFrame(10, name, arguments))
          << name.ToString();
      CefRefPtr<CefListValue> decoded = cefengine::DecodeListValue(
          cefengine::EncodeProcessMessageFrame(10, name, arguments).substr(
              cefengine::kFrameHeaderSize));
      ASSERT_TRUE(decoded);
      // The expected name is itself sent through UTF-8 and back, because the lone surrogate does
      // not survive that conversion unchanged.
      EXPECT_EQ(CefString(name.ToString()), decoded->GetString(1));
    }
  }
}
