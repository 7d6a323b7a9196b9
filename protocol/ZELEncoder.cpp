// The frame encoder: CRC-12, (174,87) LDPC parity, Costas arrays and 79 tones.
#include "ZELEncoder.h"

#include <boost/crc.hpp>
#include <cstdint>
#include <stdexcept>

#include "zelcore/decoder/frame_checksum.hpp"

namespace ZEL {

namespace Costas {
const std::array<Set, 2> array{{
    {{{4, 2, 5, 6, 1, 3, 0}, {4, 2, 5, 6, 1, 3, 0}, {4, 2, 5, 6, 1, 3, 0}}},
    {{{0, 6, 2, 3, 5, 4, 1}, {1, 5, 0, 2, 3, 6, 4}, {2, 5, 0, 6, 4, 1, 3}}},
}};
} // namespace Costas

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+";

constexpr std::array<std::uint8_t, 256> makeAlphabetWord()
{
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = 255;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return t;
}

constexpr std::array<std::uint8_t, 256> alphabetWord = makeAlphabetWord();

// Parity table: 87 rows of 87 bits as one bit string, bit i = bit i % 64 of word i / 64.
constexpr std::array<std::uint64_t, 119> parity{{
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

inline int parityBit(int row, int column)
{
    const int i = row * 87 + column;
    return static_cast<int>((parity[i / 64] >> (i % 64)) & 1u);
}

} // namespace

void encode(int type, Costas::Set const& costas, const char* message, int* tones)
{
    std::uint8_t c[12];
    for (int i = 0; i < 12; ++i) {
        c[i] = alphabetWord[static_cast<unsigned char>(message[i])];
        if (c[i] == 255) throw std::runtime_error("Invalid character in message");
    }

    unsigned char buffer[11] = {};
    for (int g = 0; g < 3; ++g) {
        const std::uint8_t* w = c + 4 * g;
        buffer[3 * g] = static_cast<unsigned char>(w[0] * 4 + w[1] / 16);
        buffer[3 * g + 1] = static_cast<unsigned char>((w[1] % 16) * 16 + w[2] / 4);
        buffer[3 * g + 2] = static_cast<unsigned char>((w[2] % 4) * 64 + w[3]);
    }
    buffer[9] = static_cast<unsigned char>((type * 32) & 0xFF);
    buffer[10] = 0;

    const unsigned r = boost::augmented_crc<12, zelcore::decoder::kCrc12Polynomial>(buffer, sizeof buffer);
    const unsigned x = (r ^ zelcore::decoder::kFrameChecksumKey) & 0xFFF;
    buffer[9] = static_cast<unsigned char>(buffer[9] + x / 128);
    buffer[10] = static_cast<unsigned char>((x % 128) * 2);

    int m[87];
    for (int i = 0; i < 87; ++i) m[i] = (buffer[i / 8] >> (7 - i % 8)) & 1;
    int p[87];
    for (int k = 0; k < 87; ++k) {
        int sum = 0;
        for (int j = 0; j < 87; ++j) sum ^= parityBit(k, j) & m[j];
        p[k] = sum;
    }

    for (int i = 0; i < 7; ++i) {
        tones[i] = costas[0][i];
        tones[36 + i] = costas[1][i];
        tones[72 + i] = costas[2][i];
    }
    for (int j = 0; j < 29; ++j) {
        tones[7 + j] = 4 * p[3 * j] + 2 * p[3 * j + 1] + p[3 * j + 2];
        tones[43 + j] = 4 * m[3 * j] + 2 * m[3 * j + 1] + m[3 * j + 2];
    }
}

} // namespace ZEL
