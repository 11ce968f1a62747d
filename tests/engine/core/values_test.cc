// Engine values: getter defaults, key order, padding, deep copies, values outliving
// their containers, read-only views.
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_values.h"
#include "src/values/values_internal.h"

namespace {

TEST(CefValuesTest, DictionaryGetterDefaultsForMissingKeys) {
  CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
  EXPECT_FALSE(d->HasKey("x"));
  // A missing key gives VTYPE_INVALID, which keeps it apart from a key that holds a null,
  // VTYPE_NULL.
  EXPECT_EQ(d->GetType("x"), VTYPE_INVALID);
  EXPECT_FALSE(d->GetBool("x"));
  EXPECT_EQ(d->GetInt("x"), 0);
  EXPECT_EQ(d->GetDouble("x"), 0.0);
  EXPECT_EQ(d->GetString("x").ToString(), "");
  // For binaries, containers and values the default is a null pointer, so callers have to check
  // before using the result.
  EXPECT_EQ(d->GetBinary("x"), nullptr);
  EXPECT_EQ(d->GetDictionary("x"), nullptr);
  EXPECT_EQ(d->GetList("x"), nullptr);
  EXPECT_EQ(d->GetValue("x"), nullptr);
  EXPECT_FALSE(d->Remove("x"));
}

// Each row: a setter, then what every getter gives.
struct TypedCase {
  const char* name;
  // A plain function pointer. The lambdas in the table convert to it because they capture nothing.
  void (*set)(CefRefPtr<CefDictionaryValue>);
  cef_value_type_t type;
  bool b;
  int i;
  double d;
  const char* s;
  // Whether the matching getter gives a non-null pointer; what it points to is not compared.
  bool has_binary, has_dict, has_list;
};

class CefValuesWrongType : public ::testing::TestWithParam<TypedCase> {};

TEST_P(CefValuesWrongType, GettersOfAnotherTypeGiveDefaults) {
  const TypedCase& c = GetParam();
  CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
  c.set(d);
  EXPECT_EQ(d->GetType("k"), c.type);
  EXPECT_EQ(d->GetBool("k"), c.b);
  EXPECT_EQ(d->GetInt("k"), c.i);
  EXPECT_EQ(d->GetDouble("k"), c.d);
  EXPECT_EQ(d->GetString("k").ToString(), c.s);
  EXPECT_EQ(d->GetBinary("k") != nullptr, c.has_binary);
  EXPECT_EQ(d->GetDictionary("k") != nullptr, c.has_dict);
  EXPECT_EQ(d->GetList("k") != nullptr, c.has_list);
  // The same rules through a list and through a CefValue.
  CefRefPtr<CefListValue> l = CefListValue::Create();
  // Passes the stored value on to a second container, so the checks below also show that its type
  // and content survive the transfer.
  l->SetValue(0, d->GetValue("k"));
  EXPECT_EQ(l->GetType(0), c.type);
  EXPECT_EQ(l->GetBool(0), c.b);
  EXPECT_EQ(l->GetInt(0), c.i);
  EXPECT_EQ(l->GetDouble(0), c.d);
  EXPECT_EQ(l->GetString(0).ToString(), c.s);
  CefRefPtr<CefValue> v = d->GetValue("k");
  EXPECT_EQ(v->GetType(), c.type);
  EXPECT_EQ(v->GetInt(), c.i);
  EXPECT_EQ(v->GetString().ToString(), c.s);
  EXPECT_EQ(v->GetList() != nullptr, c.has_list);
}

// Apart from int read as double there is no conversion: the string "7" gives 0 from GetInt, and
// true gives 0 as well. The row names become part of the test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CefValuesWrongType,
    ::testing::Values(
        TypedCase{"null", [](CefRefPtr<CefDictionaryValue> d) { d->SetNull("k"); }, VTYPE_NULL,
                  false, 0, 0.0, "", false, false, false},
        TypedCase{"bool", [](CefRefPtr<CefDictionaryValue> d) { d->SetBool("k", true); },
                  VTYPE_BOOL, true, 0, 0.0, "", false, false, false},
        // An INT reads as a double too (the engine's rule); a DOUBLE never reads as an int.
        TypedCase{"int", [](CefRefPtr<CefDictionaryValue> d) { d->SetInt("k", 7); }, VTYPE_INT,
                  false, 7, 7.0, "", false, false, false},
        TypedCase{"double", [](CefRefPtr<CefDictionaryValue> d) { d->SetDouble("k", 2.5); },
                  VTYPE_DOUBLE, false, 0, 2.5, "", false, false, false},
        TypedCase{"string", [](CefRefPtr<CefDictionaryValue> d) { d->SetString("k", "7"); },
                  VTYPE_STRING, false, 0, 0.0, "7", false, false, false},
        TypedCase{"binary",
                  [](CefRefPtr<CefDictionaryValue> d) {
                    d->SetBinary("k", CefBinaryValue::Create("ab", 2));
                  },
                  VTYPE_BINARY, false, 0, 0.0, "", true, false, false},
        TypedCase{"dictionary",
                  [](CefRefPtr<CefDictionaryValue> d) {
                    d->SetDictionary("k", CefDictionaryValue::Create());
                  },
                  VTYPE_DICTIONARY, false, 0, 0.0, "", false, true, false},
        TypedCase{"list",
                  [](CefRefPtr<CefDictionaryValue> d) { d->SetList("k", CefListValue::Create()); },
                  VTYPE_LIST, false, 0, 0.0, "", false, false, true}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

TEST(CefValuesTest, KeysInAscendingUtf8ByteOrder) {
  CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
  // U+FF21 (EF BC A1) sorts before U+1F600 (F0 ...) in UTF-8 but after its surrogates in UTF-16.
  const char* keys[] = {"b", "a", "B", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1", "aa", "", "_", "1"};
  // The keys go in unsorted. The empty key is a valid one and comes first. The rest follow by
  // byte: "1" is 31, "B" 42, "_" 5F, "a" 61. "a" comes before "aa" because a prefix sorts first.
  for (const char* k : keys) d->SetInt(k, 1);
  CefDictionaryValue::KeyList list;
  ASSERT_TRUE(d->GetKeys(list));
  std::vector<std::string> got;
  for (const auto& k : list) got.push_back(k.ToString());
  std::vector<std::string> expected = {"",  "1",  "B", "_", "a", "aa", "b", "\xEF\xBC\xA1",
                                       "\xF0\x9F\x98\x80"};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(d->GetSize(), expected.size());
}

TEST(CefValuesTest, ListSetPastEndPadsWithNulls) {
  CefRefPtr<CefListValue> l = CefListValue::Create();
  // Writing index 3 of an empty list grows it to 4 entries. The skipped slots 0 to 2 become nulls.
  EXPECT_TRUE(l->SetInt(3, 9));
  ASSERT_EQ(l->GetSize(), 4u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(l->GetType(k), VTYPE_NULL) << k;
  EXPECT_EQ(l->GetInt(3), 9);
  // Index 4 equals the size and so is out of range: its type is invalid, not null as in a padded
  // slot.
  EXPECT_EQ(l->GetType(4), VTYPE_INVALID);
  EXPECT_EQ(l->GetInt(10), 0);
  EXPECT_EQ(l->GetValue(10), nullptr);
  // Growing pads with nulls, as a write past the end does; shrinking drops entries from the end.
  EXPECT_TRUE(l->SetSize(6));
  EXPECT_EQ(l->GetType(5), VTYPE_NULL);
  EXPECT_TRUE(l->SetSize(2));
  EXPECT_EQ(l->GetSize(), 2u);
  EXPECT_TRUE(l->Remove(0));
  // One entry is left after the removal above, so index 5 does not exist. The call returns false
  // and the size stays at 1.
  EXPECT_FALSE(l->Remove(5));
  EXPECT_EQ(l->GetSize(), 1u);
  EXPECT_TRUE(l->Clear());
  EXPECT_EQ(l->GetSize(), 0u);
}

TEST(CefValuesTest, SetStoresADeepCopy) {
  CefRefPtr<CefDictionaryValue> inner = CefDictionaryValue::Create();
  inner->SetString("name", "first");
  CefRefPtr<CefListValue> deep = CefListValue::Create();
  deep->SetInt(0, 1);
  // deep is copied into inner here, and inner is copied into outer below. The stored number is
  // therefore two copies away from the list that is changed later.
  inner->SetList("deep", deep);
  CefRefPtr<CefDictionaryValue> outer = CefDictionaryValue::Create();
  outer->SetDictionary("inner", inner);
  // Changing the originals afterwards does not reach the stored copy.
  inner->SetString("name", "changed");
  deep->SetInt(0, 2);
  EXPECT_EQ(outer->GetDictionary("inner")->GetString("name").ToString(), "first");
  EXPECT_EQ(outer->GetDictionary("inner")->GetList("deep")->GetInt(0), 1);
  // outer owns its copy, not this object, so inner still counts as free-standing.
  EXPECT_FALSE(inner->IsOwned());
  // Storing a dictionary into itself copies it first.
  outer->SetDictionary("self", outer);
  EXPECT_TRUE(outer->GetDictionary("self")->HasKey("inner"));
  EXPECT_FALSE(outer->GetDictionary("self")->HasKey("self"));
}

TEST(CefValuesTest, AValueGivenUpMovesInWithoutBecomingPartOfItself) {
  // Builds a fresh list on each call. Passed on directly, it is a temporary that nobody else
  // refers to, and a new one serves as the expected value in the comparisons.
  auto numbers = [] {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetInt(0, 1);
    list->SetString(1, "two");
    return list;
  };
  CefRefPtr<CefListValue> outer = CefListValue::Create();
  outer->SetList(0, numbers());
  CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
  entry->SetList("numbers", numbers());
  // std::move hands over the test's own reference, so entry must not be used after this line.
  outer->SetDictionary(1, std::move(entry));
  EXPECT_TRUE(outer->GetList(0)->IsEqual(numbers()));
  // A value that was handed over is owned by its container just like one that was copied in.
  EXPECT_TRUE(outer->GetList(0)->IsOwned());
  EXPECT_TRUE(outer->GetDictionary(1)->GetList("numbers")->IsEqual(numbers()));

  // Handing a container to one held inside it: the container goes in as a copy, so that
  // nothing ends up containing itself.
  CefRefPtr<CefListValue> root = CefListValue::Create();
  root->SetList(0, CefListValue::Create());
  // This reference keeps the inner list usable after root has been given away on the next line.
  CefRefPtr<CefListValue> child = root->GetList(0);
  EXPECT_TRUE(child->SetList(0, std::move(root)));
  ASSERT_TRUE(child->GetList(0));
  // child[0] is the copy of root, and its entry 0 is the child as it was before the call, still
  // empty. A size of 0 shows that the copy was taken before the insertion.
  EXPECT_EQ(0u, child->GetList(0)->GetList(0)->GetSize());
}

TEST(CefValuesTest, TakenOutValueSharesDataWithContainer) {
  CefRefPtr<CefDictionaryValue> outer = CefDictionaryValue::Create();
  outer->SetDictionary("inner", CefDictionaryValue::Create());
  // Setting stores a copy, but getting gives access to the stored data itself. A write through
  // inner is therefore seen by a later GetDictionary on outer.
  CefRefPtr<CefDictionaryValue> inner = outer->GetDictionary("inner");
  EXPECT_TRUE(inner->IsOwned());
  inner->SetInt("x", 5);
  EXPECT_EQ(outer->GetDictionary("inner")->GetInt("x"), 5);
  // IsSame compares the data referred to, so results of separate calls match.
  EXPECT_TRUE(inner->IsSame(outer->GetDictionary("inner")));
  outer->SetList("list", CefListValue::Create());
  // Writes through a temporary and still changes the stored list. Index 2 pads slots 0 and 1 with
  // nulls, which gives a size of 3.
  outer->GetList("list")->SetString(2, "z");
  EXPECT_EQ(outer->GetList("list")->GetSize(), 3u);
}

TEST(CefValuesTest, ValuesOutliveTheirContainer) {
  // Declared outside the block so that these references remain after the dictionary they come from
  // is gone.
  CefRefPtr<CefListValue> kept_list;
  CefRefPtr<CefDictionaryValue> kept_dict;
  CefRefPtr<CefBinaryValue> kept_binary;
  CefRefPtr<CefValue> kept_value;
  {
    CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
    CefRefPtr<CefListValue> l = CefListValue::Create();
    l->SetString(0, "zero");
    d->SetList("l", l);
    CefRefPtr<CefDictionaryValue> sub = CefDictionaryValue::Create();
    sub->SetDouble("pi", 3.25);
    d->SetDictionary("d", sub);
    d->SetBinary("b", CefBinaryValue::Create("xyz", 3));
    kept_list = d->GetList("l");
    kept_dict = d->GetDictionary("d");
    kept_binary = d->GetBinary("b");
    kept_value = d->GetValue("d");
    EXPECT_TRUE(kept_list->IsOwned());
  }
  EXPECT_TRUE(kept_list->IsValid());
  // With the container gone nothing owns the list any more, but its data stays valid and can still
  // be changed.
  EXPECT_FALSE(kept_list->IsOwned());
  EXPECT_EQ(kept_list->GetString(0).ToString(), "zero");
  EXPECT_TRUE(kept_list->SetInt(1, 1));
  EXPECT_EQ(kept_dict->GetDouble("pi"), 3.25);
  char buf[4] = {};
  // Three bytes go into a zeroed buffer of four, so the last byte ends the string for the
  // comparison below.
  EXPECT_EQ(kept_binary->GetData(buf, sizeof(buf), 0), 3u);
  EXPECT_STREQ(buf, "xyz");
  EXPECT_EQ(kept_value->GetDictionary()->GetDouble("pi"), 3.25);
}

TEST(CefValuesTest, ValueSurvivesRemovalAndReplacement) {
  CefRefPtr<CefListValue> l = CefListValue::Create();
  l->SetList(0, CefListValue::Create());
  CefRefPtr<CefListValue> child = l->GetList(0);
  child->SetInt(0, 42);
  // Overwriting the slot detaches the old list but does not clear it: child keeps its 42 and is no
  // longer owned.
  l->SetInt(0, 1);  // replaced
  EXPECT_FALSE(child->IsOwned());
  EXPECT_EQ(child->GetInt(0), 42);
  l->SetDictionary(1, CefDictionaryValue::Create());
  CefRefPtr<CefDictionaryValue> d = l->GetDictionary(1);
  EXPECT_TRUE(l->Remove(1));
  // A dictionary removed from its list can still be written through a reference taken earlier.
  EXPECT_TRUE(d->SetBool("still", true));
  EXPECT_TRUE(d->GetBool("still"));
}

TEST(CefValuesTest, CopyIsDeepAndEqual) {
  CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
  d->SetInt("i", 1);
  d->SetDouble("d", 1.0);
  d->SetDictionary("empty", CefDictionaryValue::Create());
  d->SetList("list", CefListValue::Create());
  d->GetList("list")->SetString(0, "s");
  CefRefPtr<CefDictionaryValue> c = d->Copy(false);
  EXPECT_TRUE(c->IsEqual(d));
  EXPECT_FALSE(c->IsSame(d));
  EXPECT_FALSE(c->IsOwned());
  // The copy is changed through its nested list, so a shallow copy would show up in the original.
  c->GetList("list")->SetString(0, "t");
  EXPECT_EQ(d->GetList("list")->GetString(0).ToString(), "s");
  EXPECT_FALSE(c->IsEqual(d));
  // With true, the copy leaves out empty containers: "empty" goes, while "list" stays because it
  // holds a string.
  CefRefPtr<CefDictionaryValue> trimmed = d->Copy(true);
  EXPECT_FALSE(trimmed->HasKey("empty"));
  EXPECT_TRUE(trimmed->HasKey("list"));
  // INT and DOUBLE stay distinct.
  CefRefPtr<CefValue> a = CefValue::Create();
  a->SetInt(1);
  CefRefPtr<CefValue> b = CefValue::Create();
  b->SetDouble(1.0);
  // 1 and 1.0 are numerically equal, but values of different types do not compare as equal.
  EXPECT_FALSE(a->IsEqual(b));
  EXPECT_TRUE(a->IsEqual(a->Copy()));
}

TEST(CefValuesTest, CefValueHoldsAnyType) {
  CefRefPtr<CefValue> v = CefValue::Create();
  // A fresh value holds null, not the invalid type.
  EXPECT_EQ(v->GetType(), VTYPE_NULL);
  EXPECT_TRUE(v->SetString("s"));
  EXPECT_EQ(v->GetType(), VTYPE_STRING);
  CefRefPtr<CefListValue> l = CefListValue::Create();
  l->SetInt(0, 3);
  EXPECT_TRUE(v->SetList(l));
  l->SetInt(0, 4);
  // SetList stored a copy, so the later change of l to 4 does not reach it.
  EXPECT_EQ(v->GetList()->GetInt(0), 3);
  v->GetList()->SetInt(1, 5);  // refers to the value's own list
  EXPECT_EQ(v->GetList()->GetSize(), 2u);
  EXPECT_TRUE(v->GetList()->IsSame(v->GetList()));
  EXPECT_TRUE(v->SetNull());
  // Setting null replaces the list, so the getter falls back to its default for another type.
  EXPECT_EQ(v->GetList(), nullptr);
}

TEST(CefValuesTest, BinaryValue) {
  const unsigned char bytes[] = {0, 1, 2, 3, 4, 5};
  CefRefPtr<CefBinaryValue> b = CefBinaryValue::Create(bytes, sizeof(bytes));
  EXPECT_EQ(b->GetSize(), 6u);
  unsigned char out[4] = {};
  // Buffer size comes first, then the offset. From offset 4 of 6 bytes only 2 are left, although
  // the buffer has room for 4.
  EXPECT_EQ(b->GetData(out, 4, 4), 2u);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 5);
  // An offset at the end, or far past it, copies nothing. Subtracting 100 from the unsigned size
  // of 6 without a range check would wrap to a huge count.
  EXPECT_EQ(b->GetData(out, 4, 6), 0u);
  EXPECT_EQ(b->GetData(out, 4, 100), 0u);
  EXPECT_TRUE(b->IsEqual(b->Copy()));
  EXPECT_FALSE(b->IsSame(b->Copy()));
  CefRefPtr<CefBinaryValue> empty = CefBinaryValue::Create(nullptr, 0);
  EXPECT_EQ(empty->GetSize(), 0u);
}

TEST(CefValuesTest, ReadOnlyViewsRefuseChanges) {
  CefRefPtr<CefListValue> l = CefListValue::Create();
  l->SetDictionary(0, CefDictionaryValue::Create());
  // The view shares its data with l; only changes made through the view are refused.
  CefRefPtr<CefListValue> ro = cefengine::MakeReadOnly(l);
  EXPECT_TRUE(ro->IsReadOnly());
  EXPECT_FALSE(ro->SetInt(1, 1));
  EXPECT_FALSE(ro->Remove(0));
  // The restriction carries over to containers fetched through the view. Otherwise the nested
  // dictionary could be used to change the list's content.
  EXPECT_FALSE(ro->GetDictionary(0)->SetInt("x", 1));
  EXPECT_TRUE(ro->GetDictionary(0)->IsReadOnly());
  // The refused write to index 1 must not have padded or grown the underlying list.
  EXPECT_EQ(l->GetSize(), 1u);
  // The copy of a read-only value is writable.
  EXPECT_TRUE(ro->Copy()->SetInt(1, 1));
}

TEST(CefValuesTest, ConcurrentUseIsSafe) {
  CefRefPtr<CefListValue> shared = CefListValue::Create();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // shared is captured by value, so each thread holds its own reference, and t by value because
    // the loop goes on changing it.
    threads.emplace_back([shared, t] {
      for (int k = 0; k < 500; ++k) {
        // The threads write separate ranges: 0 to 499 for t = 0, up to 1500 to 1999 for t = 3. A
        // high index written early pads the gap with nulls that the other threads fill later, so
        // the size ends at 2000 in whatever order they run.
        shared->SetInt(static_cast<size_t>(t * 500 + k), k);
        // Copying walks the whole list while the other threads may be growing it, so reads are
        // tested against writes as well as writes against each other.
        CefRefPtr<CefListValue> copy = shared->Copy();
        (void)copy->GetSize();
      }
    });
  }
  // The size is final only after the joins. A std::thread destroyed while still joinable would
  // also end the program.
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared->GetSize(), 2000u);
}

}  // namespace
