// Packets per second through the service's read path (framing, decryption, routing to the trade
// connection) for encrypted 200-byte packets arriving in 64 KiB reads, beside the floor: the same
// bodies through libcrypto's AES-128-CBC and MD5 alone.
#include "fixtures/packets.h"
#include "net/KLQueue.h"
#include "protocol/kv_keys.h"
#include "protocol/srv_codec.h"
#include "service/KLTradeService.h"
#include "trade/KLTradeSocket.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Each iteration pushes 4096 packets with 200-byte bodies, handed to the service in reads of 64
// KiB.
constexpr int kPackets = 4096;
constexpr uint32_t kBody = 200;
constexpr int kRead = 64 * 1024;

// One key for both the encoder and the service, so the service can decrypt what stream() produced.
kv_key testKey() {
    kv_key k;
    k.fill(0x3c);
    return k;
}

// A stream of tip-mark replies: routed to the trade connection, whose decoder reads nothing.
QByteArray stream() {
    srv_codec server;
    server.keys.ses_key = testKey();
    const auto body = kv_test_bytes(kBody);
    std::vector<uint8_t> out;
    for (int i = 0; i < kPackets; ++i)
        server.encode_reply(1152, uint32_t(i), body.data(), kBody, out);
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
}

void ReadPath(benchmark::State& state) {
    KLTradeService* service = KLTradeService::tradeService();
    // The session key is set on the service's own queue before any packet is read.
    service->queue()->sync([] { set_ses_key(testKey().data()); });
    const QByteArray bytes = stream();
    for (auto _ : state) {
        // The whole stream is fed within one queued task, and the 64 KiB boundaries need not fall
        // between packets, so the framing must carry partial packets over from one read to the
        // next.
        service->queue()->sync([&] {
            for (int at = 0; at < bytes.size(); at += kRead)
                service->socketDidReadData(service->sessionSocket(), bytes.mid(at, kRead), 0);
        });
    }
    // Items are iterations × 4096, so the rate is in packets per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPackets);
}

void Floor(benchmark::State& state) {
    const kv_key key = testKey();
    // 208 is 13 AES blocks of 16 bytes, the smallest whole-block size that is at least 200.
    const auto body = kv_test_bytes(208); // 200 bytes in whole blocks
    std::vector<uint8_t> out(body.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD_CTX* mctx = EVP_MD_CTX_new();
    const uint8_t iv[16] = {};
    for (auto _ : state) {
        for (int i = 0; i < kPackets; ++i) {
            int len = 0;
            // Re-initialised for every packet, so each body is decrypted as an independent
            // message.
            EVP_DecryptInit_ex(ctx, cipher, nullptr, key.data(), iv);
            // Padding is off because the input is whole blocks and there is no padding to strip.
            EVP_CIPHER_CTX_set_padding(ctx, 0);
            EVP_DecryptUpdate(ctx, out.data(), &len, body.data(), int(body.size()));
            unsigned char digest[16];
            unsigned int dlen = 0;
            EVP_DigestInit_ex(mctx, md5, nullptr);
            EVP_DigestUpdate(mctx, out.data(), out.size());
            EVP_DigestFinal_ex(mctx, digest, &dlen);
            benchmark::DoNotOptimize(digest);
        }
    }
    EVP_MD_CTX_free(mctx);
    EVP_MD_free(md5);
    EVP_CIPHER_free(cipher);
    EVP_CIPHER_CTX_free(ctx);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPackets);
}

// Timed by the wall clock, because the main thread's processor time would miss work done while it
// waits in sync.
BENCHMARK(ReadPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Floor)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Adjusted real time per iteration in each benchmark's unit (ms for both), keyed by the
    // reported name.
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Only plain iteration runs are stored; aggregate rows are skipped.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Keep the service's files away from the user's own.
    QTemporaryDir home;
    setenv("XDG_DATA_HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // "/real_time" is the name UseRealTime gives. operator[] returns 0 for a benchmark that was
    // filtered out, so the ratio line is skipped then.
    const double ours = reporter.ms["ReadPath/real_time"], floor = reporter.ms["Floor"];
    if (ours > 0 && floor > 0)
        std::printf("\nread path %.0f packets/s, floor %.0f packets/s, ratio floor/ours %.2f\n",
                    kPackets / ours * 1e3, kPackets / floor * 1e3, floor / ours);
    benchmark::Shutdown();
    return 0;
}
