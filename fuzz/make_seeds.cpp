// Writes seed inputs for the fuzz targets: framed packets of every envelope under the fixed keys.
//   fuzz_make_seeds DIR   writes DIR/packet_decode/* and DIR/request_decode/*
#include "fixtures/packets.h"
#include "fuzz_keys.h"
#include "protocol/kv_packer.h"
#include "protocol/srv_codec.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

void save(const std::string& path, uint8_t mode, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputc(mode, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    ::mkdir(dir.c_str(), 0755);
    ::mkdir((dir + "/packet_decode").c_str(), 0755);
    ::mkdir((dir + "/request_decode").c_str(), 0755);
    kv_client_keys() = fuzz_keys();
    srv_codec server;
    server.keys = fuzz_keys();

    const std::vector<uint8_t> login = {4,   'd', 'e', 'm', 'o', 0,    0,   0,   0,   'a',
                                        'a', ':', 'b', 'b', ':', 'c',  'c', ':', 'd', 'd',
                                        ':', 'e', 'e', ':', 'f', 0x61, 0,   0,   0,   0};
    const std::vector<uint8_t> market = {0, 0, 0, 0, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0,
                                         0, 7, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 42};
    const std::vector<uint8_t> sec = {0, 0, 3, 0xE9};
    const std::pair<uint16_t, std::vector<uint8_t>> samples[] = {
        {1001, login},     {5011, login},  {3001, market},
        {1003, sec},       {3004, sec},    {2211, std::vector<uint8_t>(120, 0x33)},
        {3151, {0, 1, 2}}, {6201, {9, 9}}, {2301, {}},
    };
    std::vector<uint8_t> stream;
    int i = 0;
    for (const auto& [command, body] : samples) {
        std::vector<uint8_t> reply;
        std::vector<uint8_t> replyBody = body;
        if (command == 1001 || command == 5011) replyBody = {0, 1, 2, 3, 4};
        server.encode_reply(command, 1, replyBody.data(), uint32_t(replyBody.size()), reply);
        stream.insert(stream.end(), reply.begin(), reply.end());
        save(dir + "/packet_decode/reply" + std::to_string(i), 0, reply);
        save(dir + "/request_decode/request" + std::to_string(i), 0, kv_test_request(command, body));
        std::vector<uint8_t> framed = {uint8_t(command >> 8), uint8_t(command)};
        framed.insert(framed.end(), body.begin(), body.end());
        save(dir + "/packet_decode/plain" + std::to_string(i), 1, framed);
        save(dir + "/request_decode/plain" + std::to_string(i), 1, framed);
        ++i;
    }
    save(dir + "/packet_decode/stream", 0, stream);
    return 0;
}
