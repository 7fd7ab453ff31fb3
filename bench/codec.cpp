// Packet encoding and decoding against the floor of their framing: the same bytes through
// libcrypto's AES-128-CBC and MD5 with nothing around them. Prints the figures, then the ratio
// floor / ours for each size (1.0 means no cost beyond the primitives).
#include "fixtures/packets.h"
#include "protocol/kv_keys.h"
#include "protocol/kv_packer.h"
#include "protocol/srv_codec.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const uint8_t kIv[16] = {};

// A fixed key derived from the index, so every run and both sides of a packet use the same key
// bytes.
kv_key testKey() {
    kv_key k;
    for (int i = 0; i < 16; ++i)
        k[size_t(i)] = uint8_t(i * 17 + 3);
    return k;
}

void EncEnd(benchmark::State& state) {
    const auto size = uint32_t(state.range(0));
    set_ses_key(testKey().data());
    const auto plain = kv_test_bytes(size);
    kv_packer p;
    // Send and receive buffers are both made full size, and the body is written once, before
    // timing starts.
    p.init(kv_packer_buffer_size, kv_packer_buffer_size);
    p.send_head.command = 2211;
    p.send_head.serial = 1;
    p.writer.write(plain.data(), size);
    std::vector<uint8_t> out(kv_packer_buffer_size);
    for (auto _ : state) {
        // Each pass frames and encrypts the same written body into out; DoNotOptimize on the
        // length and the buffer keeps the work from being optimised away.
        const int len = p.enc_end(out.data(), uint32_t(out.size()));
        benchmark::DoNotOptimize(len);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts body bytes only, matching the floor, so header and padding add time but no
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void Decode(benchmark::State& state) {
    const auto size = uint32_t(state.range(0));
    const kv_key key = testKey();
    set_ses_key(key.data());
    srv_codec server;
    // The server side holds the same key, so the client packer can decode its reply.
    server.keys.ses_key = key;
    const auto plain = kv_test_bytes(size);
    std::vector<uint8_t> wire;
    // One reply is encoded before timing, and every pass decodes these same wire bytes.
    server.encode_reply(2211, 1, plain.data(), size, wire);
    kv_packer p;
    // No send buffer is needed, and the receive buffer holds exactly one reply.
    p.init(0, uint32_t(wire.size()));
    for (auto _ : state) {
        const int used = p.decode(wire.data(), uint32_t(wire.size()));
        benchmark::DoNotOptimize(used);
    }
    // The check comes after the loop, so a failing decode is still timed but then reported as an
    // error instead of a figure.
    if (p.reader.size != size) state.SkipWithError("decode failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

// The floor: one CBC pass and one MD5 pass over the bytes, contexts made once.
void FloorEncrypt(benchmark::State& state, bool encrypt) {
    const auto size = int(state.range(0));
    const kv_key key = testKey();
    const auto plain = kv_test_bytes(size_t(size));
    std::vector<uint8_t> out(size_t(size) + 32);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD_CTX* mctx = EVP_MD_CTX_new();
    for (auto _ : state) {
        int len = 0;
        // Re-initialised on each pass, as for each packet, while the contexts and algorithm
        // objects are fetched once outside the loop.
        EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), kIv, encrypt ? 1 : 0);
        // With padding off, the input must be whole 16-byte blocks, which 64, 1024 and 8192 all
        // are; out then receives exactly size bytes.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_CipherUpdate(ctx, out.data(), &len, plain.data(), size);
        unsigned char digest[16];
        unsigned int dlen = 0;
        EVP_DigestInit_ex(mctx, md5, nullptr);
        // MD5 covers the unencrypted side: the input when encrypting, the decrypted output when
        // decrypting.
        EVP_DigestUpdate(mctx, encrypt ? plain.data() : out.data(), size_t(size));
        EVP_DigestFinal_ex(mctx, digest, &dlen);
        benchmark::DoNotOptimize(digest);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_MD_CTX_free(mctx);
    EVP_MD_free(md5);
    EVP_CIPHER_free(cipher);
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void FloorEncode(benchmark::State& state) {
    FloorEncrypt(state, true);
}
void FloorDecode(benchmark::State& state) {
    FloorEncrypt(state, false);
}

// Three body sizes for each benchmark; main looks the runs up by these names and arguments.
BENCHMARK(EncEnd)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(FloorEncode)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(Decode)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(FloorDecode)->Arg(64)->Arg(1024)->Arg(8192);

// Keeps each run's time per iteration so the ratios can be printed after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) ns[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-8s %-8s %12s %12s %8s\n", "step", "body", "ours ns", "floor ns", "ratio");
    for (const char* size : {"64", "1024", "8192"}) {
        for (const auto& [ours, floor] :
             {std::pair{"EncEnd", "FloorEncode"}, std::pair{"Decode", "FloorDecode"}}) {
            // Run names take the form name/argument, for example "EncEnd/64".
            const auto a = reporter.ns.find(std::string(ours) + "/" + size);
            const auto b = reporter.ns.find(std::string(floor) + "/" + size);
            // A pair missing either side, as when a filter ran only one of them, prints no row.
            if (a == reporter.ns.end() || b == reporter.ns.end()) continue;
            std::printf("%-8s %-8s %12.1f %12.1f %8.2f\n", ours, size, a->second, b->second,
                        b->second / a->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
