// pelta-courier-server: a local courier service for the demonstration and
// the tests, over the generated country of courier_country.h.
//
//   pelta-courier-server [--address A] [--port P] [--settlements N]
//                        [--user U] [--pass P]
//
// It prints "serving on http://A:P" and answers until it is stopped.
#include <httplib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/courier/courier_country.h"

int main(int argc, char** argv) {
    pelta::courier::ServerOptions options;
    std::string address = "127.0.0.1";
    int port = 8092;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        try {
            if (name == "--address")
                address = value;
            else if (name == "--port")
                port = std::stoi(value);
            else if (name == "--settlements")
                options.settlements = std::stoi(value);
            else if (name == "--user")
                options.user = value;
            else if (name == "--pass")
                options.pass = value;
            else
                throw std::invalid_argument(name);
        } catch (const std::exception&) {
            std::fprintf(stderr, "Unknown or wrong argument: %s %s\n", name.c_str(), value.c_str());
            return 2;
        }
    }
    if (options.settlements < 0 || options.settlements > 200000) {
        std::fprintf(stderr, "--settlements takes 0 to 200000\n");
        return 2;
    }
    httplib::Server server;
    pelta::courier::ServerCounts counts;
    pelta::courier::serveCourier(server, options, counts);
    if (port == 0)
        port = server.bind_to_any_port(address);
    else if (!server.bind_to_port(address, port))
        port = -1;
    if (port < 0) {
        std::fprintf(stderr, "Cannot listen on %s\n", address.c_str());
        return 1;
    }
    std::printf("serving on http://%s:%d\n", address.c_str(), port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
