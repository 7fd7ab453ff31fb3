#include "kv_aes.h"

#include "kv_md5.h"

#include <openssl/evp.h>

#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace {

enum class Mode { ecb, cbc };

// Contexts and fetched ciphers are kept per thread: creating them costs more than encrypting a
// small body.
struct Engine {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CIPHER* ciphers[2][3] = {};
    uint64_t rng;

    Engine() {
        std::random_device rd;
        rng = (uint64_t(rd()) << 32) ^ rd() ^ 0x9e3779b97f4a7c15ULL;
    }
    ~Engine() {
        for (auto& row : ciphers)
            for (EVP_CIPHER* c : row)
                EVP_CIPHER_free(c);
        EVP_CIPHER_CTX_free(ctx);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EVP_CIPHER* cipher(Mode mode, int bits) {
        static const char* const names[2][3] = {{"AES-128-ECB", "AES-192-ECB", "AES-256-ECB"},
                                                {"AES-128-CBC", "AES-192-CBC", "AES-256-CBC"}};
        int size = bits == 128 ? 0 : bits == 192 ? 1 : bits == 256 ? 2 : -1;
        if (size < 0) return nullptr;
        const int m = mode == Mode::ecb ? 0 : 1;
        EVP_CIPHER*& slot = ciphers[m][size];
        if (!slot) slot = EVP_CIPHER_fetch(nullptr, names[m][size], nullptr);
        return slot;
    }

    // xorshift64*: the trailer's filler bytes need no strength, they are encrypted or meaningless.
    uint64_t next() {
        rng ^= rng >> 12;
        rng ^= rng << 25;
        rng ^= rng >> 27;
        return rng * 0x2545F4914F6CDD1DULL;
    }
};

// Each thread's engine lives on the heap and is listed here while its thread runs. A thread still
// running at exit keeps its engine; the list keeps it reachable, so leak checkers (which do not see
// a shared library's thread-local storage) do not report the ciphers it holds as lost.
std::mutex& enginesMutex() {
    static std::mutex m;
    return m;
}
std::vector<Engine*>& liveEngines() {
    static auto* engines = new std::vector<Engine*>; // never destroyed: threads may outlive statics
    return *engines;
}

struct EngineHolder {
    Engine* engine = new Engine;
    EngineHolder() {
        std::lock_guard lock(enginesMutex());
        liveEngines().push_back(engine);
    }
    ~EngineHolder() {
        {
            std::lock_guard lock(enginesMutex());
            std::erase(liveEngines(), engine);
        }
        delete engine;
    }
    EngineHolder(const EngineHolder&) = delete;
    EngineHolder& operator=(const EngineHolder&) = delete;
};

Engine& engine() {
    thread_local EngineHolder holder;
    return *holder.engine;
}

const uint8_t kZeroIv[16] = {};

bool start(Engine& e, Mode mode, int bits, const uint8_t* key, bool encrypt) {
    const EVP_CIPHER* c = e.cipher(mode, bits);
    if (!c || !e.ctx) return false;
    if (EVP_CipherInit_ex(e.ctx, c, nullptr, key, mode == Mode::cbc ? kZeroIv : nullptr, encrypt ? 1 : 0) !=
        1)
        return false;
    return EVP_CIPHER_CTX_set_padding(e.ctx, 0) == 1;
}

bool update(Engine& e, uint8_t* out, const uint8_t* in, uint32_t len) {
    int written = 0;
    return EVP_CipherUpdate(e.ctx, out, &written, in, static_cast<int>(len)) == 1 &&
           written == static_cast<int>(len);
}

// The trailer block is encrypted under the key alone, without chaining. Inside a CBC run that is
// the same as feeding the block XORed with the previous cipher block, which spares restarting the
// cipher for one block.
void xor_block(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 16; ++i)
        dst[i] = a[i] ^ b[i];
}

int seal(Mode mode, bool digest, const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
         uint32_t out_cap) {
    if (n == 0 || !key || !in || !out) return -1;
    const uint32_t full = n / 16 * 16;
    const uint32_t r = n % 16;
    const uint64_t total = uint64_t(full) + (r ? 16 : 0) + 16 + (digest ? 16 : 0);
    if (total > out_cap || total > 0x7fffffff) return -1;

    uint8_t last[16] = {};
    if (r) std::memcpy(last, in + full, r);

    Engine& e = engine();
    if (!start(e, mode, bits, key, true)) return -1;
    if (full && !update(e, out, in, full)) return -1;
    if (r && !update(e, out + full, last, 16)) return -1;
    const uint32_t blocks = full + (r ? 16 : 0);

    uint8_t trailer[16];
    const uint64_t a = e.next(), b = e.next();
    std::memcpy(trailer, &a, 8);
    std::memcpy(trailer + 8, &b, 7);
    trailer[15] = static_cast<uint8_t>(r);

    if (digest) {
        uint8_t chained[16];
        if (mode == Mode::cbc)
            xor_block(chained, trailer, out + blocks - 16);
        else
            std::memcpy(chained, trailer, 16);
        if (!update(e, out + blocks, chained, 16)) return -1;
        kv_md5_ctx md5;
        MD5Init(&md5);
        MD5Update(&md5, in, full);
        if (r) MD5Update(&md5, last, 16);
        MD5Final(out + blocks + 16, &md5);
    } else {
        std::memcpy(out + blocks, trailer, 16);
    }
    return static_cast<int>(total);
}

int open(Mode mode, bool digest, const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
         uint32_t out_cap) {
    const uint32_t overhead = digest ? 32 : 16;
    if (!key || !in || !out || n % 16 != 0 || n < overhead + 16 || n > 0x7fffffff) return -1;
    const uint32_t blocks = n - overhead;
    if (out_cap < blocks) return -1;

    Engine& e = engine();
    if (!start(e, mode, bits, key, false)) return -1;

    if (!update(e, out, in, blocks)) return -1;
    uint8_t trailer[16];
    if (digest) {
        if (!update(e, trailer, in + blocks, 16)) return -1;
        if (mode == Mode::cbc) xor_block(trailer, trailer, in + blocks - 16);
    } else {
        std::memcpy(trailer, in + blocks, 16);
    }
    const uint32_t r = trailer[15];
    if (r > 15) return -1;

    if (digest) {
        uint8_t computed[16];
        kv_md5_ctx md5;
        MD5Init(&md5);
        MD5Update(&md5, out, blocks);
        MD5Final(computed, &md5);
        if (std::memcmp(computed, in + n - 16, 16) != 0) return -1;
    }
    // The digest does not cover the trailer, so its length byte is checked against the padding the
    // encoder always writes: the bytes after the plaintext of the last block must be zero.
    if (r) {
        for (uint32_t i = blocks - 16 + r; i < blocks; ++i)
            if (out[i] != 0) return -1;
        return static_cast<int>(blocks - 16 + r);
    }
    return static_cast<int>(blocks);
}

} // namespace

int aes_encrypt_cbc_md5(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                        uint32_t out_cap) {
    return seal(Mode::cbc, true, key, bits, in, n, out, out_cap);
}
int aes_decrypt_cbc_md5(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                        uint32_t out_cap) {
    return open(Mode::cbc, true, key, bits, in, n, out, out_cap);
}
int aes_encrypt_cbc(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                    uint32_t out_cap) {
    return seal(Mode::cbc, false, key, bits, in, n, out, out_cap);
}
int aes_decrypt_cbc(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                    uint32_t out_cap) {
    return open(Mode::cbc, false, key, bits, in, n, out, out_cap);
}
int aes_encrypt_ecb(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                    uint32_t out_cap) {
    return seal(Mode::ecb, false, key, bits, in, n, out, out_cap);
}
int aes_decrypt_ecb(const uint8_t* key, int bits, const uint8_t* in, uint32_t n, uint8_t* out,
                    uint32_t out_cap) {
    return open(Mode::ecb, false, key, bits, in, n, out, out_cap);
}
