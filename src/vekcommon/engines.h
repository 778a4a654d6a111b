// The entry points of the engines VekCommon loads on first use (lazy_module.h): the AES
// engine (libVekCommonAes.so, Crypto++) and the HTTP engine (libVekCommonHttp.so, libcurl).
// Their libraries pull in large dependency trees that most runs of the program never need,
// so they are not loaded at start. Each entry has the type named here and C linkage, so the
// loader finds it by this name.
#pragma once

#include <string>

// AES-CBC with PKCS#7 padding; the cipher text travels as one line of Base64. False (out
// empty) for a key or IV of a wrong length, or anything that does not decrypt cleanly.
extern "C" bool VekAesEncrypt(const std::string& plain, const std::string& key,
                              const std::string& iv, std::string& out);
extern "C" bool VekAesDecrypt(const std::string& cipherBase64, const std::string& key,
                              const std::string& iv, std::string& out);
using VekAesFn = bool (*)(const std::string&, const std::string&, const std::string&, std::string&);

// One blocking HTTP request (a post when body is not null) with the time-outs in ms. True with
// the reply for a 2xx/3xx answer; false with the reason in error (no body or query text).
extern "C" bool VekHttpPerform(const std::string& url, const std::string* body,
                               const std::string& contentType, long connectMs, long totalMs,
                               std::string& reply, std::string& error);
using VekHttpPerformFn = bool (*)(const std::string&, const std::string*, const std::string&, long,
                                  long, std::string&, std::string&);
// True when a connection to url can be made within the time-outs.
extern "C" bool VekHttpConnects(const std::string& url, long connectMs, long totalMs);
using VekHttpConnectsFn = bool (*)(const std::string&, long, long);
