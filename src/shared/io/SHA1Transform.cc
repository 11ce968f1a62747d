/*
 * Offers the compression function in two forms with one signature, which update the five state
 * words in place, block after block. The portable form runs 80 single rounds per block. The x86
 * form runs 20 groups of four rounds, preparing the schedule for later groups along the way. Best
 * asks the processor once and returns a pointer to the form to use; padding and the message length
 * are left to the caller.
 */
#include "shared/io/SHA1Transform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define SHA1_HAS_X86_EXTENSIONS 1
#endif

namespace sha1_transform {

namespace {

inline uint32_t RotateLeft(uint32_t value, int bits) {
  // The count must lie between 1 and 31: with 0 the right shift would be by 32, which is
  // undefined.
  return (value << bits) | (value >> (32 - bits));
}

inline uint32_t LoadBigEndian(const unsigned char* bytes) {
  // Each byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or more
  // would be shifted into the sign bit.
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
         uint32_t(bytes[3]);
}

void BufferToBlock(const unsigned char* bytes, uint32_t block[16]) {
  for (int i = 0; i < 16; ++i) block[i] = LoadBigEndian(bytes + 4 * i);
}

// The message schedule is kept as a ring of the last 16 words, which is all that later
// words depend on.
inline uint32_t NextScheduleWord(uint32_t block[16], int t) {
  // Modulo 16 these are the words t-3, t-8, t-14 and t-16. For t = 16 they are slots 13, 8, 2 and
  // 0, and the result replaces slot 0, which no later word needs.
  uint32_t word = RotateLeft(
      block[(t + 13) & 15] ^ block[(t + 8) & 15] ^ block[(t + 2) & 15] ^ block[t & 15], 1);
  block[t & 15] = word;
  return word;
}

struct Choose {
  uint32_t operator()(uint32_t b, uint32_t c, uint32_t d) const { return (b & c) | (~b & d); }
};
struct Parity {
  uint32_t operator()(uint32_t b, uint32_t c, uint32_t d) const { return b ^ c ^ d; }
};
struct Majority {
  uint32_t operator()(uint32_t b, uint32_t c, uint32_t d) const {
    return (b & c) | (b & d) | (c & d);
  }
};

// Twenty rounds that share one round function and constant; kept apart so that the compiler
// sees no branch inside the round loop.
template <typename RoundFunction>
inline void TwentyRounds(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e,
                         uint32_t block[16], int first, uint32_t constant) {
  const RoundFunction f;
  for (int t = first; t < first + 20; ++t) {
    // Rounds must run in ascending order, because from 16 on each one overwrites a slot of the
    // ring.
    const uint32_t word = t < 16 ? block[t] : NextScheduleWord(block, t);
    const uint32_t next = RotateLeft(a, 5) + f(b, c, d) + e + constant + word;
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = next;
  }
}

void PortableBlock(uint32_t state[5], const unsigned char* bytes) {
  uint32_t block[16];
  BufferToBlock(bytes, block);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  // The four calls share the working variables and the ring, so each continues where the one
  // before stopped.
  TwentyRounds<Choose>(a, b, c, d, e, block, 0, 0x5a827999);
  TwentyRounds<Parity>(a, b, c, d, e, block, 20, 0x6ed9eba1);
  TwentyRounds<Majority>(a, b, c, d, e, block, 40, 0x8f1bbcdc);
  TwentyRounds<Parity>(a, b, c, d, e, block, 60, 0xca62c1d6);
  // Adding the state from before the block chains it to the blocks already hashed.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

#ifdef SHA1_HAS_X86_EXTENSIONS

// Enables these instructions for the marked functions alone, so the rest of the file still runs on
// processors without them.
#define SHA1_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// One group of four rounds that uses the schedule vector of group G, with the schedule of
// later groups advanced as far as this vector allows: group k's words need the vectors of
// groups k-4 (msg1 with k-3), k-2 (xor) and k-1 (msg2).
template <int G>
SHA1_TARGET __attribute__((always_inline)) inline void RoundGroup(__m128i& abcd,
                                                                  __m128i& previousAbcd,
                                                                  __m128i& e0,
                                                                  __m128i message[4]) {
  // The first group adds E to its words directly. Later groups derive E from the A of four rounds
  // earlier, rotated by 30 bits, which is why the vector from before each group is kept.
  __m128i eWithWords =
      G == 0 ? _mm_add_epi32(e0, message[0]) : _mm_sha1nexte_epu32(previousAbcd, message[G % 4]);
  previousAbcd = abcd;
  // Last step for the words of group G+1, which need the finished vector of group G. Group 3
  // completes the words of group 4 in slot 0; group 18 completes the last ones.
  if constexpr (G >= 3 && G <= 18) {
    message[(G + 1) % 4] = _mm_sha1msg2_epu32(message[(G + 1) % 4], message[G % 4]);
  }
  // The last operand selects the round function and constant, and changes every five groups, that
  // is every 20 rounds.
  abcd = _mm_sha1rnds4_epu32(abcd, eWithWords, G / 5);
  // First step for the words of group G+3, in the slot of group G-1, whose own rounds are over.
  // Group 1 thus begins the words of group 4 in slot 0.
  if constexpr (G >= 1 && G <= 16) {
    message[(G + 3) % 4] = _mm_sha1msg1_epu32(message[(G + 3) % 4], message[G % 4]);
  }
  // Middle step for the words of group G+2: it must come after their first step, done one group
  // earlier, and before their last, done one group later.
  if constexpr (G >= 2 && G <= 17) {
    message[(G + 2) % 4] = _mm_xor_si128(message[(G + 2) % 4], message[G % 4]);
  }
}

#endif  // SHA1_HAS_X86_EXTENSIONS

}  // namespace

void Portable(uint32_t state[5], const unsigned char* blocks, size_t count) {
  for (size_t i = 0; i < count; ++i) PortableBlock(state, blocks + 64 * i);
}

#ifdef SHA1_HAS_X86_EXTENSIONS

SHA1_TARGET void Hardware(uint32_t state[5], const unsigned char* blocks, size_t count) {
  // Reverses all 16 bytes of a vector, which turns each big-endian word into a native one and puts
  // the earliest word in the highest lane.
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
  // The instructions keep A in the highest lane and E in the highest lane of its own vector.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

  for (size_t i = 0; i < count; ++i) {
    const unsigned char* bytes = blocks + 64 * i;
    const __m128i savedAbcd = abcd;
    const __m128i savedE = e0;
    __m128i message[4];
    for (int j = 0; j < 4; ++j) {
      message[j] = _mm_shuffle_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * j)), byteSwap);
    }
    __m128i previousAbcd;
    RoundGroup<0>(abcd, previousAbcd, e0, message);
    RoundGroup<1>(abcd, previousAbcd, e0, message);
    RoundGroup<2>(abcd, previousAbcd, e0, message);
    RoundGroup<3>(abcd, previousAbcd, e0, message);
    RoundGroup<4>(abcd, previousAbcd, e0, message);
    RoundGroup<5>(abcd, previousAbcd, e0, message);
    RoundGroup<6>(abcd, previousAbcd, e0, message);
    RoundGroup<7>(abcd, previousAbcd, e0, message);
    RoundGroup<8>(abcd, previousAbcd, e0, message);
    RoundGroup<9>(abcd, previousAbcd, e0, message);
    RoundGroup<10>(abcd, previousAbcd, e0, message);
    RoundGroup<11>(abcd, previousAbcd, e0, message);
    RoundGroup<12>(abcd, previousAbcd, e0, message);
    RoundGroup<13>(abcd, previousAbcd, e0, message);
    RoundGroup<14>(abcd, previousAbcd, e0, message);
    RoundGroup<15>(abcd, previousAbcd, e0, message);
    RoundGroup<16>(abcd, previousAbcd, e0, message);
    RoundGroup<17>(abcd, previousAbcd, e0, message);
    RoundGroup<18>(abcd, previousAbcd, e0, message);
    RoundGroup<19>(abcd, previousAbcd, e0, message);
    // The last group leaves E still to be derived; this instruction rotates the A from before that
    // group and adds the saved E in one go.
    e0 = _mm_sha1nexte_epu32(previousAbcd, savedE);
    abcd = _mm_add_epi32(abcd, savedAbcd);
  }

  // The same shuffle that reversed the lanes on loading restores the memory order of the state.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

bool HasHardwareSupport() {
  unsigned int eax, ebx, ecx, edx;
  // The query returns 0 when the processor lacks the leaf, and the registers are then not filled
  // in.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool hasSsse3 = ecx & bit_SSSE3;
  const bool hasSse41 = ecx & bit_SSE4_1;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool hasSha = ebx & bit_SHA;
  // All three are required, as Hardware is built for exactly these sets: the byte shuffle is SSSE3
  // and the final lane extraction SSE4.1.
  return hasSsse3 && hasSse41 && hasSha;
}

#else  // SHA1_HAS_X86_EXTENSIONS

void Hardware(uint32_t state[5], const unsigned char* blocks, size_t count) {
  // Keeps the function defined on other processors, with the same results.
  Portable(state, blocks, count);
}

bool HasHardwareSupport() {
  return false;
}

#endif  // SHA1_HAS_X86_EXTENSIONS

Function Best() {
  // A local static is initialised once even when several threads make the first call together.
  static const Function best = HasHardwareSupport() ? &Hardware : &Portable;
  return best;
}

}  // namespace sha1_transform
