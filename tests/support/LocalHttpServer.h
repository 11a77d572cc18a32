#pragma once
// HTTP and HTTPS servers for download tests, on the loopback address and a free port,
// running in a thread for the life of the object; and self-signed certificates made at
// test time. Nothing leaves the machine.
#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <atomic>
#include <thread>

namespace kivo::test {

// Writes a self-signed certificate for 127.0.0.1 (also its own authority) and its key
// as PEM files. `commonName` only tells certificates apart.
inline void MakeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile,
                                      const std::string& commonName = "Kivo test")
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const char* ext : {"subjectAltName=IP:127.0.0.1,DNS:localhost", "basicConstraints=critical,CA:TRUE",
                            "keyUsage=critical,digitalSignature,keyCertSign"}) {
        const std::string text(ext);
        const auto eq = text.find('=');
        X509_EXTENSION* e = X509V3_EXT_conf(nullptr, &ctx, text.substr(0, eq).c_str(), text.substr(eq + 1).c_str());
        X509_add_ext(cert, e, -1);
        X509_EXTENSION_free(e);
    }
    X509_sign(cert, key, EVP_sha256());
    FILE* c = std::fopen(certFile.c_str(), "wb");
    FILE* k = std::fopen(keyFile.c_str(), "wb");
    if (c == nullptr || k == nullptr)
        throw std::runtime_error("cannot write the test certificate");
    PEM_write_X509(c, cert);
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(c);
    std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
}

// A server on 127.0.0.1 and a free port; routes are added on Server before Start().
class TLocalHttpServer {
public:
    // Plain HTTP.
    TLocalHttpServer() : Server(std::make_unique<httplib::Server>()) {}
    // HTTPS with the given certificate and key files.
    TLocalHttpServer(const std::string& certFile, const std::string& keyFile)
        : Server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), Tls(true)
    {
    }
    ~TLocalHttpServer() { Stop(); }

    void Start()
    {
        Port = Server->bind_to_any_port("127.0.0.1");
        if (Port <= 0)
            throw std::runtime_error("cannot bind the test server");
        Thread = std::thread([this] { Server->listen_after_bind(); });
        for (int i = 0; i < 500 && !Server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void Stop()
    {
        if (Thread.joinable()) {
            Server->stop();
            Thread.join();
        }
    }
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    std::string Url(const std::string& path = "/") const
    {
        return std::string(Tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port) + path;
    }

    std::unique_ptr<httplib::Server> Server;
    int Port = 0;

private:
    bool Tls = false;
    std::thread Thread;
};

// A forwarding proxy for plain HTTP that asks for Basic credentials "alice" and
// "pa:ss w0rd".
class TAuthenticatingProxy {
public:
    TAuthenticatingProxy()
    {
        Proxy.Server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            // "Basic " + base64("alice:pa:ss w0rd")
            if (req.get_header_value("Proxy-Authorization") != "Basic YWxpY2U6cGE6c3MgdzByZA==") {
                res.status = 407;
                res.set_header("Proxy-Authenticate", "Basic realm=\"test\"");
                return httplib::Server::HandlerResponse::Handled;
            }
            ++Forwarded;
            const std::string prefix = "http://127.0.0.1:";
            const auto slash = req.target.find('/', prefix.size());
            if (req.target.rfind(prefix, 0) != 0 || slash == std::string::npos) {
                res.status = 400;
                return httplib::Server::HandlerResponse::Handled;
            }
            httplib::Client upstream("127.0.0.1", std::stoi(req.target.substr(prefix.size())));
            if (auto answer = upstream.Get(req.target.substr(slash).c_str())) {
                res.status = answer->status;
                res.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
            } else {
                res.status = 502;
            }
            return httplib::Server::HandlerResponse::Handled;
        });
        Proxy.Start();
    }
    TLocalHttpServer Proxy;
    std::atomic<int> Forwarded{0};
};

} // namespace kivo::test
