// The service's read path over arbitrary byte streams delivered in arbitrary pieces: the kept
// fragment, packet cutting, skipping and dropping, and routing to every decoder.
//  [u8 n][n x u16 piece lengths][stream]: the stream arrives in those pieces, then the rest.
#include "fuzz_library.h"
#include "trade/KLTradeSocket.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzlib::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const size_t pieces = data[0] & 7;
    size_t at = 1 + 2 * pieces;
    if (size < at) return 0;
    std::vector<size_t> lengths;
    for (size_t i = 0; i < pieces; ++i)
        lengths.push_back(size_t(data[1 + 2 * i] << 8 | data[2 + 2 * i]));
    KLTradeService* service = KLTradeService::tradeService();
    service->queue()->sync([&] {
        fuzzlib::restoreState();
        KLSocket* connection = service->sessionSocket();
        connection->remainData().clear();
        for (size_t i = 0; i <= pieces && at < size; ++i) {
            const size_t n = i < pieces ? std::min(lengths[i], size - at) : size - at;
            const QByteArray piece(reinterpret_cast<const char*>(data + at), qsizetype(n));
            service->socketDidReadData(connection, piece, 0);
            at += n;
        }
        connection->remainData().clear();
    });
    fuzzlib::drainMain();
    return 0;
}
