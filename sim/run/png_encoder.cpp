/*
 * Compresses rows of pixels into a complete PNG in memory, with its own deflate. Png_Encode lays
 * the rows out in one buffer, Deflate finds repeats in it and hands literals and matches to a
 * TBlock_Writer, and each full block is coded by its own symbol frequencies. All blocks share one
 * TBit_Writer, since a block can begin in the middle of a byte. Put_Chunk then frames the result
 * with lengths and checksums. Ties are settled by symbol order and numbers are built by shifts, so
 * the same pixels give the same bytes on any machine.
 */
#include "sim/run/png_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The reach of a match; being a power of two, it lets Window - 1 mask a position into the prev
// ring.
constexpr int Window = 32768;
constexpr int Min_Match = 4; // the hash covers four bytes
constexpr int Max_Match = 258;
constexpr int Hash_Bits = 15;
constexpr int Max_Chain = 8; // candidates tried per position: the field repeats its sand tile
constexpr size_t Block_Tokens = size_t(1) << 14; // each block's codes fit a part of the picture
constexpr int Literal_Codes = 286, Distance_Codes = 30, Length_Codes = 19;

// Bits to bytes, the first bit the lowest, as deflate packs them.
class TBit_Writer {
  public:
    explicit TBit_Writer(std::string& out) : Out_(out) {}
    // Appends the count lowest bits of bits (count at most 32, bits no wider).
    void Put(uint32_t bits, int count) {
        // Fewer than 32 bits wait here between calls, so 32 more still fit the 64-bit accumulator.
        Acc_ |= uint64_t(bits) << Count_;
        Count_ += count;
        if (Count_ >= 32) {
            const char b[4] = {char(Acc_), char(Acc_ >> 8), char(Acc_ >> 16), char(Acc_ >> 24)};
            Out_.append(b, 4);
            Acc_ >>= 32;
            Count_ -= 32;
        }
    }
    // Pads the last byte with zero bits.
    void Flush() {
        // With nine bits waiting, two bytes go out, the second holding a single bit of data.
        for (; Count_ > 0; Count_ -= 8, Acc_ >>= 8)
            Out_.push_back(char(Acc_));
        Count_ = 0;
        Acc_ = 0;
    }

  private:
    std::string& Out_;
    uint64_t Acc_ = 0;
    int Count_ = 0;
};

// Code lengths of a complete prefix code no longer than limit for the used symbols, shorter
// for the more frequent; ties go by symbol, so the lengths are the same everywhere.
void Code_Lengths(const uint32_t* freq, int n, int limit, uint8_t* lengths) {
    std::fill(lengths, lengths + n, uint8_t(0));
    std::vector<std::pair<uint32_t, int>> leaves;
    for (int s = 0; s < n; ++s)
        if (freq[s] != 0) leaves.emplace_back(freq[s], s);
    std::sort(leaves.begin(), leaves.end());
    const int m = int(leaves.size());
    // A lone symbol gets a one-bit code; without any symbol all lengths stay zero.
    if (m < 2) {
        if (m == 1) lengths[leaves[0].second] = 1;
        return;
    }
    // Huffman's tree by two queues: the inner nodes come out in order of weight.
    std::vector<uint64_t> weight(size_t(2 * m - 1));
    // Leaves take places 0 to m - 1 and inner nodes m to 2m - 2, the root last, so a parent always
    // stands after its children.
    std::vector<int> parent(size_t(2 * m - 1), 0);
    for (int i = 0; i < m; ++i)
        weight[size_t(i)] = leaves[size_t(i)].first;
    int leaf = 0, inner = m;
    // The inner queue is empty while inner equals next. On equal weights the leaf goes first,
    // which keeps the tree shallow: weights 1, 1, 2 make a node of weight 2, then the root, for
    // lengths 2, 2, 1.
    for (int next = m; next < 2 * m - 1; ++next) {
        int pair[2];
        for (int& take : pair)
            take = leaf < m && (inner >= next || weight[size_t(leaf)] <= weight[size_t(inner)])
                       ? leaf++
                       : inner++;
        weight[size_t(next)] = weight[size_t(pair[0])] + weight[size_t(pair[1])];
        parent[size_t(pair[0])] = parent[size_t(pair[1])] = next;
    }
    std::vector<int> depth(size_t(2 * m - 1), 0);
    // Only the number of codes of each length is kept; which symbol gets which length is settled
    // at the end.
    std::array<int, 16> count{};
    // Going down from the node below the root, each parent's depth is known before its children
    // need it.
    for (int i = 2 * m - 3; i >= 0; --i) {
        depth[size_t(i)] = depth[size_t(parent[size_t(i)])] + 1;
        if (i < m) ++count[size_t(std::min(depth[size_t(i)], limit))];
    }
    // Codes folded in at the limit overfill it: deepen shorter ones until the sum is whole.
    uint32_t total = 0;
    // A code of length len fills 2^(limit - len) of the 2^limit places, and a complete code fills
    // them exactly.
    for (int len = 1; len <= limit; ++len)
        total += uint32_t(count[size_t(len)]) << (limit - len);
    // Each pass takes one code away at the limit and replaces a shorter one by two that are one
    // bit longer. The number of symbols stays the same and the sum falls by exactly one.
    for (; total > (1u << limit); --total) {
        --count[size_t(limit)];
        for (int len = limit - 1; len > 0; --len)
            if (count[size_t(len)] != 0) {
                --count[size_t(len)];
                count[size_t(len + 1)] += 2;
                break;
            }
    }
    // The leaves are in rising order of frequency, so the rarest symbols take the longest codes.
    int i = 0;
    for (int len = limit; len > 0; --len)
        for (int c = 0; c < count[size_t(len)]; ++c)
            lengths[leaves[size_t(i++)].second] = uint8_t(len);
}

// The canonical codes of the lengths, bit-reversed for the writer.
void Codes_Of(const uint8_t* lengths, int n, uint16_t* codes) {
    std::array<uint32_t, 16> count{}, next{};
    for (int s = 0; s < n; ++s)
        ++count[lengths[s]];
    // Symbols without a code must not shift the first code of length 1.
    count[0] = 0;
    uint32_t code = 0;
    // Lengths 1, 2, 2 give first codes 0 and 2, so the symbols get 0, 10 and 11 in binary.
    for (int len = 1; len < 16; ++len)
        next[size_t(len)] = code = (code + count[size_t(len - 1)]) << 1;
    for (int s = 0; s < n; ++s) {
        const int len = lengths[s];
        uint32_t c = len != 0 ? next[size_t(len)]++ : 0, r = 0;
        // Deflate sends a code's highest bit first while Put sends the lowest first, hence the
        // reversal: 10 becomes 01.
        for (int b = 0; b < len; ++b, c >>= 1)
            r = (r << 1) | (c & 1);
        codes[s] = uint16_t(r);
    }
}

// At least two symbols used, so that every code is complete, as decoders want.
void Use_Two(uint32_t* freq, int n) {
    int used = 0;
    for (int s = 0; s < n; ++s)
        used += freq[s] != 0;
    // A block without matches has no distances at all; distance codes 0 and 1 are then counted
    // once each.
    for (int s = 0; s < n && used < 2; ++s)
        if (freq[s] == 0) {
            freq[s] = 1;
            ++used;
        }
}

// How a match length is sent: Code is its symbol in the alphabet shared with the literals,
// followed by Extra_Bits bits that hold the value Extra.
struct TLength_Code {
    uint16_t Code;
    uint8_t Extra_Bits;
    uint8_t Extra;
};

// Deflate's length codes for lengths 3 to 258.
const std::array<TLength_Code, 259>& Length_Table() {
    static const std::array<TLength_Code, 259> table = [] {
        std::array<TLength_Code, 259> t{};
        for (int len = 3; len <= Max_Match; ++len) {
            const int l = len - 3;
            if (l < 8) {
                t[size_t(len)] = {uint16_t(257 + l), 0, 0};
            } else if (len == Max_Match) {
                // The general rule would give code 284 with extra value 31, but deflate has a
                // separate code for the longest match.
                t[size_t(len)] = {285, 0, 0};
            } else {
                // Each e covers four codes. For length 20, l is 17 and e is 2, so the code is 257
                // + 12 + 0 = 269 with two extra bits of value 1.
                const int e = int(std::bit_width(unsigned(l))) - 3;
                t[size_t(len)] = {uint16_t(257 + 4 * (e + 1) + ((l >> e) & 3)), uint8_t(e),
                                  uint8_t(l & ((1 << e) - 1))};
            }
        }
        return t;
    }();
    return table;
}

// Splits a distance into its deflate code, which is returned, and the extra bits after it. For
// distance 7, d is 6 and top is 2: one extra bit of value 0, and code 4 + 1 = 5.
int Distance_Code(uint32_t distance, int& extra_bits, uint32_t& extra) {
    const uint32_t d = distance - 1;
    if (d < 4) {
        extra_bits = 0;
        extra = 0;
        return int(d);
    }
    const int top = int(std::bit_width(d)) - 1;
    extra_bits = top - 1;
    extra = d & ((1u << extra_bits) - 1);
    return 2 * top + int((d >> (top - 1)) & 1);
}

// Tokens of one block: a literal byte, or a match (distance above 16 bits, length below).
class TBlock_Writer {
  public:
    explicit TBlock_Writer(TBit_Writer& bits) : Bits_(bits) {}
    void Literal(uint8_t byte) {
        Tokens_.push_back(byte);
        ++Literal_Freq_[byte];
    }
    void Match(uint32_t length, uint32_t distance) {
        // A distance is at least 1 and below Window, so it fits the upper half and is never zero
        // there; Write tells literals from matches by that.
        Tokens_.push_back(distance << 16 | length);
        ++Literal_Freq_[Length_Table()[length].Code];
        int extra_bits;
        uint32_t extra;
        ++Distance_Freq_[size_t(Distance_Code(distance, extra_bits, extra))];
    }
    bool Full() const { return Tokens_.size() >= Block_Tokens; }
    void Write(bool last);

  private:
    void Write_Lengths(const uint8_t* lengths, int n, std::vector<uint16_t>& symbols,
                       std::array<uint32_t, Length_Codes>& freq);

    TBit_Writer& Bits_;
    std::vector<uint32_t> Tokens_;
    std::array<uint32_t, Literal_Codes> Literal_Freq_{};
    std::array<uint32_t, Distance_Codes> Distance_Freq_{};
};

// Run-length codes of code lengths (16 repeats the last, 17 and 18 zeros), extra bits above 8.
void TBlock_Writer::Write_Lengths(const uint8_t* lengths, int n, std::vector<uint16_t>& symbols,
                                  std::array<uint32_t, Length_Codes>& freq) {
    auto put = [&](int symbol, int extra) {
        symbols.push_back(uint16_t(extra << 8 | symbol));
        ++freq[size_t(symbol)];
    };
    // Eight lengths of 5 become a 5, one repeat of six and another 5, since 16 needs at least
    // three to repeat.
    for (int i = 0; i < n;) {
        const uint8_t v = lengths[i];
        int run = 1;
        while (i + run < n && lengths[i + run] == v)
            ++run;
        i += run;
        if (v == 0) {
            // 140 zeros become one 18 standing for 138 and two single zeros.
            for (; run >= 11; run -= std::min(run, 138))
                put(18, std::min(run, 138) - 11);
            if (run >= 3) {
                put(17, run - 3);
                run = 0;
            }
        } else {
            put(v, 0);
            --run;
            for (; run >= 3; run -= std::min(run, 6))
                put(16, std::min(run, 6) - 3);
        }
        for (; run > 0; --run)
            put(v, 0);
    }
}

// Builds the codes from the counts gathered so far, writes them ahead of the tokens, and then
// clears tokens and counts so that the same object serves the next block. The last flag tells a
// decoder that no block follows.
void TBlock_Writer::Write(bool last) {
    // The end-of-block symbol is not among the tokens but needs a code too.
    ++Literal_Freq_[256];
    Use_Two(Literal_Freq_.data(), Literal_Codes);
    Use_Two(Distance_Freq_.data(), Distance_Codes);
    std::array<uint8_t, Literal_Codes> lit_len;
    std::array<uint8_t, Distance_Codes> dist_len;
    Code_Lengths(Literal_Freq_.data(), Literal_Codes, 15, lit_len.data());
    Code_Lengths(Distance_Freq_.data(), Distance_Codes, 15, dist_len.data());
    int hlit = Literal_Codes, hdist = Distance_Codes;
    // Unused codes at the end are not sent; the header cannot express fewer than 257 here or fewer
    // than one distance code.
    while (hlit > 257 && lit_len[size_t(hlit - 1)] == 0)
        --hlit;
    while (hdist > 1 && dist_len[size_t(hdist - 1)] == 0)
        --hdist;

    std::vector<uint16_t> symbols;
    std::array<uint32_t, Length_Codes> cl_freq{};
    // Both calls add to the same symbols and counts, because a single code covers the two lists of
    // lengths.
    Write_Lengths(lit_len.data(), hlit, symbols, cl_freq);
    Write_Lengths(dist_len.data(), hdist, symbols, cl_freq);
    Use_Two(cl_freq.data(), Length_Codes);
    std::array<uint8_t, Length_Codes> cl_len;
    std::array<uint16_t, Length_Codes> cl_code;
    Code_Lengths(cl_freq.data(), Length_Codes, 7, cl_len.data());
    Codes_Of(cl_len.data(), Length_Codes, cl_code.data());
    // Deflate's fixed order for these lengths; the ones likeliest to be unused come last, where
    // the trim below can drop them.
    static constexpr std::array<uint8_t, Length_Codes> order = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                11, 4,  12, 3, 13, 2, 14, 1, 15};
    int hclen = Length_Codes;
    while (hclen > 4 && cl_len[order[size_t(hclen - 1)]] == 0)
        --hclen;

    Bits_.Put(last ? 1 : 0, 1);
    // Block type 2: the block carries its own codes.
    Bits_.Put(2, 2);
    Bits_.Put(uint32_t(hlit - 257), 5);
    Bits_.Put(uint32_t(hdist - 1), 5);
    Bits_.Put(uint32_t(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i)
        Bits_.Put(cl_len[order[size_t(i)]], 3);
    static constexpr std::array<int, 3> repeat_bits = {2, 3, 7};
    for (const uint16_t s : symbols) {
        const int symbol = s & 0xff;
        Bits_.Put(cl_code[size_t(symbol)], cl_len[size_t(symbol)]);
        if (symbol >= 16) Bits_.Put(uint32_t(s >> 8), repeat_bits[size_t(symbol - 16)]);
    }

    std::array<uint16_t, Literal_Codes> lit_code;
    std::array<uint16_t, Distance_Codes> dist_code;
    Codes_Of(lit_len.data(), Literal_Codes, lit_code.data());
    Codes_Of(dist_len.data(), Distance_Codes, dist_code.data());
    const auto& lengths = Length_Table();
    for (const uint32_t t : Tokens_) {
        const uint32_t distance = t >> 16;
        if (distance == 0) {
            Bits_.Put(lit_code[t], lit_len[t]);
            continue;
        }
        const TLength_Code& l = lengths[t & 0xffff];
        // Code and extra bits go out in one call: at most 15 + 5 bits here and 15 + 13 for the
        // distance, within the 32 that Put takes.
        Bits_.Put(uint32_t(lit_code[l.Code]) | uint32_t(l.Extra) << lit_len[l.Code],
                  lit_len[l.Code] + l.Extra_Bits);
        int extra_bits;
        uint32_t extra;
        const int d = Distance_Code(distance, extra_bits, extra);
        Bits_.Put(uint32_t(dist_code[size_t(d)]) | extra << dist_len[size_t(d)],
                  dist_len[size_t(d)] + extra_bits);
    }
    Bits_.Put(lit_code[256], lit_len[256]);
    Tokens_.clear();
    Literal_Freq_.fill(0);
    Distance_Freq_.fill(0);
}

// Put together by shifts, so the hash, and with it the choice of matches, is the same in either
// byte order.
uint32_t Four_Bytes(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The top 15 bits of the product choose one of 32768 chains. Different bytes can share a chain, so
// a candidate still has to be compared.
uint32_t Hash(const uint8_t* p) {
    return (Four_Bytes(p) * 2654435761u) >> (32 - Hash_Bits);
}

// How many bytes from a and b agree, up to limit.
int Match_Length(const uint8_t* a, const uint8_t* b, int limit) {
    int n = 0;
    // Eight bytes at a time only while that many remain below limit, so no read passes the end of
    // the data.
    for (; n + 8 <= limit; n += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        // The first bit that differs lies in the first byte that differs: on a little-endian
        // machine, 16 to 23 trailing zeros mean two more equal bytes.
        if (const uint64_t d = x ^ y; d != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return n + std::countr_zero(d) / 8;
            else
                return n + std::countl_zero(d) / 8;
        }
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// The zlib stream of the data: greedy matches from hash chains, dynamic codes per block.
void Deflate(const uint8_t* data, size_t n, std::string& out) {
    out.push_back(char(0x78)); // deflate, 32 KiB window
    // Together the two bytes read 0x7801, or 30721, which is 31 × 991; the check wants a multiple
    // of 31.
    out.push_back(char(0x01)); // the fastest level; the header's check holds
    TBit_Writer bits(out);
    TBlock_Writer block(bits);
    // head holds the newest position for each hash and prev the one before it with the same hash;
    // -1 ends a chain.
    std::vector<int32_t> head(size_t(1) << Hash_Bits, -1);
    std::vector<int32_t> prev(Window, -1);
    auto insert = [&](size_t at) {
        const uint32_t h = Hash(data + at);
        prev[at & (Window - 1)] = head[h];
        head[h] = int32_t(at);
    };
    size_t i = 0;
    while (i < n) {
        if (block.Full()) block.Write(false);
        // The last three bytes are too few to hash and go out as literals.
        if (i + Min_Match > n) {
            block.Literal(data[i++]);
            continue;
        }
        const uint32_t h = Hash(data + i);
        int32_t candidate = head[h];
        // The position joins its chain only after candidate was read, so the search cannot find
        // the position itself.
        prev[i & (Window - 1)] = candidate;
        head[h] = int32_t(i);
        const int limit = int(std::min<size_t>(Max_Match, n - i));
        int best = 0;
        uint32_t best_distance = 0;
        for (int chain = Max_Chain; candidate >= 0 && chain > 0; --chain) {
            const size_t distance = i - size_t(candidate);
            // Chains run from newest to oldest, so the rest lie farther still, and their places in
            // prev have been reused.
            if (distance >= Window) break;
            // The byte just past the best so far must agree for a longer match.
            if (data[size_t(candidate) + size_t(best)] == data[i + size_t(best)] || best == 0) {
                const int len = Match_Length(data + candidate, data + i, limit);
                if (len > best) {
                    best = len;
                    best_distance = uint32_t(distance);
                    // Stopping here also keeps best below limit, so the check of the next byte
                    // stays inside the data.
                    if (len == limit) break;
                }
            }
            candidate = prev[size_t(candidate) & (Window - 1)];
        }
        // Chains can hold other bytes with the same hash, so best may be anything from 0 to 3
        // here.
        if (best < Min_Match) {
            block.Literal(data[i++]);
            continue;
        }
        block.Match(uint32_t(best), best_distance);
        // Position i is in its chain already; the loop adds later ones and leaves i at end.
        const size_t end = i + size_t(best);
        // A long match is mostly sand: its last places are enough for the matches after it.
        for (i = best >= 64 ? end - 8 : i + 1; i < end; ++i)
            if (i + Min_Match <= n) insert(i);
    }
    // Written even for empty data, because the stream needs a block marked as last.
    block.Write(true);
    bits.Flush();
    // Adler-32 of the data, in blocks short enough that the sums cannot overflow.
    uint32_t a = 1, b = 0;
    for (size_t at = 0; at < n;) {
        const size_t stop = std::min(n, at + 5552);
        for (; at < stop; ++at)
            b += a += data[at];
        a %= 65521;
        b %= 65521;
    }
    // The checksum is stored highest byte first, unlike the bits before it.
    for (const uint32_t v : {b >> 8, b, a >> 8, a})
        out.push_back(char(v & 0xff));
}

const std::array<uint32_t, 256>& Crc_Table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        // Each entry is the result of eight one-bit steps, which lets Put_Chunk take a whole byte
        // at a time.
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void Put_Be32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xff));
}

// Appends one chunk. The length counts the body alone, while the checksum covers the type and the
// body, so it is taken over out from the type onwards.
void Put_Chunk(std::string& out, const char* type, const char* body, size_t length) {
    Put_Be32(out, uint32_t(length));
    const size_t start = out.size();
    out.append(type, 4);
    out.append(body, length);
    const auto& table = Crc_Table();
    uint32_t c = 0xffffffffu;
    for (size_t k = start; k < out.size(); ++k)
        c = table[(c ^ uint8_t(out[k])) & 0xff] ^ (c >> 8);
    Put_Be32(out, c ^ 0xffffffffu);
}

} // namespace

std::string Png_Encode(const TPng_Rows& rows) {
    if (rows.Width <= 0 || rows.Height <= 0 || rows.Pixels == nullptr) return {};
    const bool alpha = rows.Layout == TPng_Layout::Rgba;
    const size_t channels = alpha ? 4 : 3;
    const size_t row_bytes = size_t(rows.Width) * channels;
    // An Xrgb32 pixel takes four bytes in the source, though only three are kept.
    const size_t source_bytes =
        rows.Layout == TPng_Layout::Xrgb32 ? size_t(rows.Width) * 4 : row_bytes;
    // Positions in the data are 32-bit.
    if (row_bytes + 1 > ((size_t(1) << 31) - 1) / size_t(rows.Height) ||
        size_t(std::abs(rows.Stride)) < source_bytes)
        return {};
    // Every row unfiltered: the field's sand repeats along a row, which matches find as well.
    std::vector<uint8_t> raw(size_t(rows.Height) * (row_bytes + 1));
    for (int y = 0; y < rows.Height; ++y) {
        // Each row is one byte longer than its pixels, for the filter type in front: 100 RGB
        // pixels take 301 bytes.
        uint8_t* line = raw.data() + size_t(y) * (row_bytes + 1);
        // A negative stride steps backwards through memory, so Pixels must point at the top row in
        // either case.
        const uint8_t* from = rows.Pixels + ptrdiff_t(y) * rows.Stride;
        *line++ = 0;
        if (rows.Layout != TPng_Layout::Xrgb32) {
            std::memcpy(line, from, row_bytes);
            continue;
        }
        for (int x = 0; x < rows.Width; ++x, line += 3) {
            // Read as a native 32-bit number, with red in bits 16 to 23, so the shifts hold in
            // either byte order; memcpy asks no alignment of the source.
            uint32_t word;
            std::memcpy(&word, from + size_t(x) * 4, 4);
            line[0] = uint8_t(word >> 16);
            line[1] = uint8_t(word >> 8);
            line[2] = uint8_t(word);
        }
    }
    std::string zlib;
    // A guess that saves early regrowth; the string still grows if the data compresses less well.
    zlib.reserve(raw.size() / 4);
    Deflate(raw.data(), raw.size(), zlib);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    Put_Be32(header, uint32_t(rows.Width));
    Put_Be32(header, uint32_t(rows.Height));
    // Eight bits per channel, then colour type 6 with alpha or 2 without; the zeros choose the
    // standard compression and filtering and no interlacing.
    header += std::string{char(8), char(alpha ? 6 : 2), 0, 0, 0};
    Put_Chunk(out, "IHDR", header.data(), header.size());
    std::string physical; // 96 dots per inch, as a picture of this program always said
    Put_Be32(physical, 3780);
    Put_Be32(physical, 3780);
    // Unit 1 means per metre: 3780 × 0.0254 is about 96 per inch.
    physical.push_back(char(1));
    Put_Chunk(out, "pHYs", physical.data(), physical.size());
    constexpr size_t Chunk = size_t(1) << 16;
    // The pieces form one zlib stream cut every 65536 bytes; readers join them in order, so
    // nothing may come between them.
    for (size_t at = 0; at < zlib.size(); at += Chunk)
        Put_Chunk(out, "IDAT", zlib.data() + at, std::min(Chunk, zlib.size() - at));
    Put_Chunk(out, "IEND", "", 0);
    return out;
}
