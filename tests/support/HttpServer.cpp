#include "tests/support/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>

namespace testing_support {

HttpAnswer HtmlPage(const std::string& html) {
    HttpAnswer answer;
    answer.headers = "Content-Type: text/html; charset=utf-8\r\n";
    answer.body = html;
    return answer;
}

HttpAnswer Binary(const std::string& bytes) {
    HttpAnswer answer;
    answer.headers = "Content-Type: application/x-shockwave-flash\r\n";
    answer.body = bytes;
    return answer;
}

HttpAnswer Redirect(const std::string& location) {
    HttpAnswer answer;
    answer.status = "302 Found";
    answer.headers = "Location: " + location + "\r\n";
    return answer;
}

// A server context with a fresh self-signed certificate for 127.0.0.1, valid for an hour.
struct HttpServer::Tls {
    SSL_CTX* context = nullptr;

    Tls() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        if (key && certificate) {
            X509_set_version(certificate, 2);
            ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
            X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
            X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
            X509_set_pubkey(certificate, key);
            X509_NAME* name = X509_get_subject_name(certificate);
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                       0);
            X509_set_issuer_name(certificate, name);
            if (X509_sign(certificate, key, EVP_sha256()) > 0) {
                context = SSL_CTX_new(TLS_server_method());
                if (context && (SSL_CTX_use_certificate(context, certificate) != 1 ||
                                SSL_CTX_use_PrivateKey(context, key) != 1)) {
                    SSL_CTX_free(context);
                    context = nullptr;
                }
            }
        }
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    ~Tls() { SSL_CTX_free(context); }
};

namespace {

// One connection, plain or encrypted.
class Connection {
public:
    Connection(int fd, SSL_CTX* tls) : fd_(fd) {
        if (!tls) return;
        ssl_ = SSL_new(tls);
        if (!ssl_ || SSL_set_fd(ssl_, fd) != 1 || SSL_accept(ssl_) != 1) failed_ = true;
    }
    ~Connection() {
        if (ssl_) {
            if (!failed_) SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    bool Failed() const { return failed_; }
    long Receive(char* buffer, size_t size) {
        if (ssl_) return SSL_read(ssl_, buffer, static_cast<int>(size));
        return ::recv(fd_, buffer, size, 0);
    }
    bool Send(const char* data, size_t size) {
        while (size > 0) {
            const long n =
                ssl_ ? SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 20)))
                     : ::send(fd_, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    int fd() const { return fd_; }

private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool failed_ = false;
};

}  // namespace

HttpServer::HttpServer(bool tls) {
    if (tls) {
        tls_ = std::make_unique<Tls>();
        if (!tls_->context) return;
    }
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listen_, 16) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

HttpServer::~HttpServer() {
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    for (int fd : {listen_, wake_[0], wake_[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

std::string HttpServer::Url(const std::string& target) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + target;
}

void HttpServer::Set(const std::string& target, HttpAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[target] = std::move(answer);
}

std::vector<std::string> HttpServer::Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpServer::Serve() {
    for (;;) {
        pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
        const int connection = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) Answer(connection);
    }
}

void HttpServer::Answer(int fd) {
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    Connection connection(fd, tls_ ? tls_->context : nullptr);
    if (connection.Failed()) return;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const long n = connection.Receive(buffer, sizeof(buffer));
        if (n <= 0) return;
        head.append(buffer, static_cast<size_t>(n));
    }
    const size_t start = head.find(' ') + 1;
    const std::string target = head.substr(start, head.find(' ', start) - start);
    HttpAnswer answer;
    answer.status = "404 Not Found";
    answer.body = "<html><body>not here</body></html>";
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(target);
        if (auto it = answers_.find(target); it != answers_.end()) answer = it->second;
    }
    std::string reply = "HTTP/1.1 " + answer.status + "\r\nConnection: close\r\n" + answer.headers;
    if (answer.announceLength)
        reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    reply += "\r\n";
    const size_t bodyBytes = answer.end == HttpAnswer::End::Complete
                                 ? answer.body.size()
                                 : std::min(answer.sentBytes, answer.body.size());
    reply.append(answer.body, 0, bodyBytes);
    if (!connection.Send(reply.data(), reply.size())) return;
    if (answer.end == HttpAnswer::End::Hold) {
        // Until the client closes (or the server ends): a server that stopped sending.
        for (;;) {
            pollfd fds[2] = {{connection.fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
            if (fds[0].revents & (POLLHUP | POLLERR)) return;
            if ((fds[0].revents & POLLIN) &&
                ::recv(connection.fd(), buffer, sizeof(buffer), 0) <= 0) {
                return;
            }
        }
    }
}

}  // namespace testing_support
