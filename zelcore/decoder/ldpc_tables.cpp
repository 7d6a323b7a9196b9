// Constant tables of the (174,87) frame code.
#include "zelcore/decoder/ldpc.hpp"

namespace zelcore::decoder {

// Row k of P, then row k + 1, as one bit string (bit i = bit i % 64 of word i / 64).
// clang-format off
const std::array<std::uint64_t, 119> kParityMatrix{{
    0xf6d6dc470c15ddc4ull, 0xc22dd538fc74190aull, 0x3794e5048667dd18ull, 0x1d6966af526cfa13ull,
    0x5e17d959183ded41ull, 0x7ad69c7d6e4d2838ull, 0x64a302ccec798174ull, 0x17a8a60d08e42895ull,
    0x7450ecfd58db4c42ull, 0x5ec2a9f985d8fbf3ull, 0x211510d274897b47ull, 0x061812ce6c6b4bb9ull,
    0x3af3b1bad9b5346full, 0xcebdc83bbbfe1694ull, 0x6968bc7b9759bb17ull, 0x099c8de57a4eb494ull,
    0x74d04a9bf825d38aull, 0xb66ff3919f4d7d52ull, 0x1edc18d962d08121ull, 0x3752fb7489f0fc09ull,
    0x970a1aa39689dab9ull, 0xf0bcdc7b86e2a94eull, 0xe2b21bd929cf7949ull, 0x9301057940e5d12cull,
    0x193f6ca3fac9500full, 0xdb7e83482f42e907ull, 0xb1ebc6a2e4de3e51ull, 0x3e78e7b2e40b1edcull,
    0x7540fc50d7aa0158ull, 0x6d43da086c9015deull, 0xa8fa9d10633fb27cull, 0x0cfd05fd94da3b11ull,
    0x3ebd37d99421cb17ull, 0x51304ec32cb39dceull, 0x412fb7f712b88c5eull, 0x4ab53988d6392f46ull,
    0x9dd8acf67976daceull, 0xf87cd83ccaf9dd94ull, 0xfc2a85df681bdb0dull, 0x15db0c129ce3b84eull,
    0x0e51d79d35424619ull, 0x1bb991e8a8e576e5ull, 0x5a163003d6d0d1fdull, 0x9401ec7f9e0a745cull,
    0xcab99d407bb66b82ull, 0x3d09a6069e8538afull, 0x544963c09bf05066ull, 0x5eaddd95f0880f5cull,
    0x5cf7ead12ebbe665ull, 0x7966ac36e96093f1ull, 0xc3a6fc4a8878739eull, 0x96e4ccacc304a0f7ull,
    0xc3b9734c2d881feaull, 0xda48eb2ca8cd6d96ull, 0x1480de090237a765ull, 0xf605e29c4c03c0f0ull,
    0x7ae7c50dd74520edull, 0x00a8f81824a3f600ull, 0xd189ddea1edc1993ull, 0x537c2fa0218886f0ull,
    0xa0c49b80d6f05f59ull, 0x8bc52cf1bd8af3b7ull, 0x17ee68262008e51aull, 0xacad73bdfbdc1375ull,
    0x4807f739d36909baull, 0x3e1d2412b56f9e03ull, 0xfef175e6273fd701ull, 0x9ecdef877bd35fd1ull,
    0xb55b6900cd71bd21ull, 0x5baa0b20940fbdb8ull, 0x5eda21a58fcf3a19ull, 0x88f9b2e2eed4246dull,
    0x1cde2502a580a1b5ull, 0x1603b91a3f14d1e9ull, 0x13639e48a6fd25adull, 0xd2d6ee8acbcfdb1cull,
    0xf8e4ce076af2fdf4ull, 0x91be1f8181fd2d56ull, 0xfa91335726ea5f6full, 0x3645b95a74f22d96ull,
    0xc3ecbeee8bf2a279ull, 0x61332689dd558ad3ull, 0x9b54fe2a3c01bbd8ull, 0xfd248215574d3db1ull,
    0x552973000c165b84ull, 0xb65c9b2fd006651bull, 0xd58aed39ec797aa3ull, 0xac2e7ccd39682be9ull,
    0x18c7b1f9c089b18eull, 0x1604944747c3c6d6ull, 0xad07f06b1147ec15ull, 0x662c5610b287020dull,
    0x2fd428234da6e7b6ull, 0x532b356e08e780d4ull, 0x7cc5c9b4689de7e7ull, 0x5812ae967d784f17ull,
    0x08ef6900553294f5ull, 0x8db70b31a82bae33ull, 0x2b5dce8bc7457253ull, 0x9e0bef49be66b9ecull,
    0xbbbc36899acfe413ull, 0x9641920075854f50ull, 0x62f3a3493ea0e37dull, 0x75f0dfcb5ac9b3f4ull,
    0x394433b0c30d8fadull, 0x8a8e7e5fe1060908ull, 0x59045e6befe126ceull, 0x0166f44f53bf1bb0ull,
    0x2a74eaced72a6b59ull, 0xa355e9a6fa05ebbeull, 0xd181fa1378599468ull, 0xafee141729d32e3full,
    0xa261f905d0e51ddfull, 0xa76775215987ff75ull, 0x8c61b9a580bbca9eull, 0x88edea8cae37c2e0ull,
    0xf0c428452ce3efbcull, 0x3ce3b2a81213e313ull, 0x000000000001151full,
}};
// clang-format on

namespace {
// Builds the inverse of kFrameAlphabet in two passes: each byte is first marked as no frame
// character, then the alphabet's characters overwrite their own entries with their index. '0' gets
// 0, 'A' 10, 'a' 36, '-' 62 and '+' 63. The marker is 255 because 0 is already the value of '0'
// and real values end at 63.
constexpr std::array<std::uint8_t, 256> make_word_table()
{
    std::array<std::uint8_t, 256> t{};
    for (auto &v : t)
        v = 255;
    // Has to follow the fill, which would otherwise wipe these values. A character must stand in
    // the alphabet only once: a repeat would keep the later index, and no byte would map to the
    // earlier one. The cast matters because plain char may be signed, and a negative index would
    // land outside the table.
    for (std::size_t i = 0; i < kFrameAlphabet.size(); ++i)
        t[static_cast<unsigned char>(kFrameAlphabet[i])] = static_cast<std::uint8_t>(i);
    return t;
}
} // namespace

// The initialiser is a constant expression, so the table is filled before any dynamic
// initialisation runs and other files' static constructors may read it. The extern declaration in
// ldpc.hpp gives it external linkage; a const at namespace scope would otherwise be local to this
// file.
const std::array<std::uint8_t, 256> kWordTable = make_word_table();

namespace data {

namespace {
// clang-format off
constexpr std::array<std::array<std::int32_t, 8>, 87> kCheckRows{{
    {{6, 0, 29, 59, 88, 117, 146, 0}}, // 0
    {{6, 1, 30, 60, 89, 118, 146, 0}}, // 1
    {{6, 2, 31, 61, 90, 119, 147, 0}}, // 2
    {{6, 3, 32, 62, 91, 120, 148, 0}}, // 3
    {{6, 1, 33, 63, 92, 121, 149, 0}}, // 4
    {{6, 4, 32, 64, 93, 122, 147, 0}}, // 5
    {{6, 5, 33, 65, 94, 123, 150, 0}}, // 6
    {{6, 6, 34, 66, 95, 119, 151, 0}}, // 7
    {{6, 7, 35, 67, 96, 124, 152, 0}}, // 8
    {{6, 8, 36, 68, 97, 125, 151, 0}}, // 9
    {{6, 9, 37, 69, 98, 126, 153, 0}}, // 10
    {{6, 10, 38, 70, 99, 125, 154, 0}}, // 11
    {{6, 11, 39, 60, 100, 127, 144, 0}}, // 12
    {{6, 9, 32, 59, 94, 127, 155, 0}}, // 13
    {{6, 12, 40, 71, 96, 125, 156, 0}}, // 14
    {{6, 12, 41, 72, 89, 128, 155, 0}}, // 15
    {{6, 13, 38, 73, 98, 129, 157, 0}}, // 16
    {{6, 14, 42, 74, 101, 130, 158, 0}}, // 17
    {{6, 15, 42, 70, 102, 117, 159, 0}}, // 18
    {{6, 16, 43, 75, 97, 129, 155, 0}}, // 19
    {{6, 17, 44, 59, 95, 131, 160, 0}}, // 20
    {{6, 18, 45, 72, 82, 132, 161, 0}}, // 21
    {{6, 11, 37, 76, 101, 133, 162, 0}}, // 22
    {{6, 18, 46, 77, 103, 134, 146, 0}}, // 23
    {{6, 0, 31, 76, 104, 135, 163, 0}}, // 24
    {{6, 19, 47, 72, 105, 122, 162, 0}}, // 25
    {{6, 20, 40, 78, 106, 136, 164, 0}}, // 26
    {{6, 21, 41, 65, 107, 137, 151, 0}}, // 27
    {{6, 17, 41, 79, 108, 138, 153, 0}}, // 28
    {{6, 22, 48, 80, 109, 134, 165, 0}}, // 29
    {{6, 15, 49, 81, 90, 128, 157, 0}}, // 30
    {{6, 2, 47, 62, 106, 123, 166, 0}}, // 31
    {{6, 5, 50, 66, 110, 133, 154, 0}}, // 32
    {{6, 23, 34, 76, 99, 121, 161, 0}}, // 33
    {{6, 19, 44, 75, 111, 139, 156, 0}}, // 34
    {{6, 20, 35, 63, 91, 129, 158, 0}}, // 35
    {{6, 7, 51, 82, 110, 117, 165, 0}}, // 36
    {{6, 20, 52, 83, 112, 137, 167, 0}}, // 37
    {{6, 24, 50, 78, 88, 121, 157, 0}}, // 38
    {{7, 21, 43, 74, 106, 132, 154, 171}}, // 39
    {{6, 8, 53, 83, 89, 140, 168, 0}}, // 40
    {{6, 21, 53, 84, 109, 135, 160, 0}}, // 41
    {{6, 7, 36, 64, 101, 128, 169, 0}}, // 42
    {{6, 18, 38, 84, 113, 138, 149, 0}}, // 43
    {{6, 25, 54, 70, 92, 141, 166, 0}}, // 44
    {{7, 26, 55, 64, 95, 132, 159, 173}}, // 45
    {{6, 27, 30, 85, 99, 116, 170, 0}}, // 46
    {{6, 27, 51, 69, 103, 131, 143, 0}}, // 47
    {{6, 23, 56, 67, 94, 136, 141, 0}}, // 48
    {{6, 6, 29, 71, 109, 142, 150, 0}}, // 49
    {{6, 3, 50, 75, 114, 126, 167, 0}}, // 50
    {{6, 15, 44, 86, 113, 124, 171, 0}}, // 51
    {{6, 14, 29, 85, 114, 122, 149, 0}}, // 52
    {{6, 22, 45, 63, 90, 143, 172, 0}}, // 53
    {{6, 22, 34, 74, 112, 144, 152, 0}}, // 54
    {{7, 13, 40, 86, 107, 116, 148, 169}}, // 55
    {{6, 24, 39, 84, 93, 123, 158, 0}}, // 56
    {{6, 24, 57, 68, 115, 142, 173, 0}}, // 57
    {{6, 28, 42, 60, 115, 131, 161, 0}}, // 58
    {{6, 14, 57, 87, 111, 120, 163, 0}}, // 59
    {{7, 3, 58, 71, 113, 118, 162, 172}}, // 60
    {{6, 26, 46, 85, 97, 133, 152, 0}}, // 61
    {{5, 4, 43, 77, 108, 140, 0, 0}}, // 62
    {{6, 9, 45, 68, 102, 135, 164, 0}}, // 63
    {{6, 8, 49, 58, 92, 127, 163, 0}}, // 64
    {{6, 13, 56, 57, 108, 119, 165, 0}}, // 65
    {{6, 16, 54, 61, 115, 124, 153, 0}}, // 66
    {{6, 2, 53, 69, 100, 139, 169, 0}}, // 67
    {{6, 0, 35, 81, 107, 126, 173, 0}}, // 68
    {{5, 4, 52, 80, 104, 139, 0, 0}}, // 69
    {{6, 28, 52, 66, 98, 141, 172, 0}}, // 70
    {{6, 17, 48, 73, 96, 114, 166, 0}}, // 71
    {{6, 1, 56, 62, 102, 137, 156, 0}}, // 72
    {{6, 25, 37, 78, 111, 134, 170, 0}}, // 73
    {{6, 10, 51, 65, 87, 118, 147, 0}}, // 74
    {{6, 19, 39, 67, 116, 140, 159, 0}}, // 75
    {{6, 10, 47, 80, 88, 145, 168, 0}}, // 76
    {{6, 28, 46, 79, 91, 145, 171, 0}}, // 77
    {{6, 5, 31, 86, 103, 144, 168, 0}}, // 78
    {{6, 26, 33, 73, 105, 130, 164, 0}}, // 79
    {{5, 11, 55, 83, 87, 138, 0, 0}}, // 80
    {{6, 12, 55, 61, 110, 145, 170, 0}}, // 81
    {{6, 25, 36, 79, 104, 143, 150, 0}}, // 82
    {{6, 16, 30, 81, 112, 120, 160, 0}}, // 83
    {{5, 27, 48, 58, 93, 136, 0, 0}}, // 84
    {{6, 6, 54, 82, 100, 130, 167, 0}}, // 85
    {{6, 23, 49, 77, 105, 142, 148, 0}}, // 86
}};
// clang-format on

constexpr std::array<std::array<std::int32_t, 3>, 174> make_bit_checks()
{
    // Inverts kCheckRows, from positions per check to checks per position. Slots start at 0, which
    // is also a valid check number, so a position named fewer than three times would seem to
    // belong to check 0. The row counts add up to 4 * 5 + 79 * 6 + 4 * 7 = 522 = 174 * 3, one
    // entry for each slot.
    std::array<std::array<std::int32_t, 3>, 174> t{};
    // fill[b] counts the checks already stored for position b, which makes it the next free slot
    // of t[b].
    std::array<int, 174> fill{};
    // Visiting the checks in ascending order is what makes each position's list ascending; no sort
    // follows. The inner loop stops at the count in entry 0, since a padding 0 would otherwise be
    // taken for codeword position 0. Check 62, for example, has count 5 and yields 4, 43, 77, 108
    // and 140, its two trailing zeros unread.
    for (int c = 0; c < 87; ++c)
        for (int k = 1; k <= kCheckRows[c][0]; ++k) {
            const int b = kCheckRows[c][k];
            // Position 4 is named by checks 5, 62 and 69, which land in slots 0, 1 and 2 and leave
            // fill[4] at 3. A fourth mention would write past the slots, so edited rows must keep
            // exactly three per position.
            t[b][fill[b]++] = c;
        }
    return t;
}
} // namespace

// The exported copy. make_bit_checks reads kCheckRows instead, because the elements of an array
// that is const but not constexpr cannot be used in a constant expression.
const std::array<std::array<std::int32_t, 8>, 87> kCheckNodes = kCheckRows;
// Comes from the same rows as kCheckNodes, so the two agree: c is in kBitChecks[b] exactly when b
// is among the positions of check c. An edit of kCheckRows reaches both, but not kParityMatrix,
// which is written out separately.
const std::array<std::array<std::int32_t, 3>, 174> kBitChecks = make_bit_checks();

} // namespace data
} // namespace zelcore::decoder
