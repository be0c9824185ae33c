// A small HTTP (or HTTPS, with a self-signed certificate made on the spot) server for tests, on
// 127.0.0.1 at a port the system chooses. It serves one connection at a time from a thread of
// its own: reads the request head, answers with what is stored for the request's target (404 for
// anything else) and closes the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct HttpAnswer {
    enum class End {
        Complete,  // the whole body, then the connection closes
        Drop,      // `sentBytes` of the body, then the connection closes
        Hold,      // `sentBytes` of the body, then nothing until the client goes or the server ends
    };
    std::string status = "200 OK";
    std::string headers;  // further header lines, each ending in "\r\n"
    std::string body;
    bool announceLength = true;  // a Content-Length header (else the body ends with the connection)
    End end = End::Complete;
    size_t sentBytes = 0;
};

HttpAnswer HtmlPage(const std::string& html);
HttpAnswer Binary(const std::string& bytes);
HttpAnswer Redirect(const std::string& location);

class HttpServer {
public:
    explicit HttpServer(bool tls = false);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool Ready() const { return port_ != 0; }
    // "http://127.0.0.1:PORT" + target (https for a TLS server).
    std::string Url(const std::string& target) const;
    void Set(const std::string& target, HttpAnswer answer);
    // The request targets served so far, in order.
    std::vector<std::string> Requests();

private:
    struct Tls;
    void Serve();
    void Answer(int connection);

    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::unique_ptr<Tls> tls_;
    std::mutex mutex_;
    std::map<std::string, HttpAnswer> answers_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace testing_support
