// The HTTP engine on libcurl, in a library of its own that VekCommon loads on first use
// (lazy_module.h): libcurl brings a large tree of libraries that most runs never need.
#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "vekcommon/engines.h"

namespace {

void GlobalInit() {
  static std::once_flag once;
  // curl_global_init must run once before any handle is created. call_once makes that hold even
  // when the first requests come from several threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// This is curl's write callback. It appends each chunk to the std::string given as WRITEDATA.
// Returning the full size tells curl the data was taken, and any other value would abort the
// transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// These deleters free the handle and the header list on every return path.
struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A handle with the options every request shares.
std::unique_ptr<CURL, CurlDeleter> Open(const std::string& url, long connectMs, long totalMs) {
  GlobalInit();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  // A null handle is returned as it is, and both callers check for it.
  if (!curl) return curl;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: thread-safe
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, totalMs);
  return curl;
}

}  // namespace

extern "C" bool VekHttpPerform(const std::string& url, const std::string* body,
                               const std::string& contentType, long connectMs, long totalMs,
                               std::string& reply, std::string& error) {
  reply.clear();
  error.clear();
  std::unique_ptr<CURL, CurlDeleter> curl = Open(url, connectMs, totalMs);
  if (!curl) {
    error = "no handle";
    return false;
  }
  CURL* c = curl.get();
  // The header list has to stay alive through curl_easy_perform, because curl keeps the pointer
  // rather than a copy. It lives until the function returns.
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
  if (body) {
    headers.reset(curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // The body is not copied, so it must outlive the perform call. Giving the size explicitly
    // sends bodies that contain zero bytes in full.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  // status stays 0 when no response arrived, and in that case rc already carries the error.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // CURLE_OK with a status below 400 counts as success, so a 3xx answer is returned with its body.
  if (rc != CURLE_OK || status >= 400) {
    // curl's error text takes priority. Otherwise the status becomes the reason, for example "HTTP
    // 404".
    error = rc != CURLE_OK ? curl_easy_strerror(rc) : "HTTP " + std::to_string(status);
    return false;
  }
  return true;
}

extern "C" bool VekHttpConnects(const std::string& url, long connectMs, long totalMs) {
  std::unique_ptr<CURL, CurlDeleter> curl = Open(url, connectMs, totalMs);
  if (!curl) return false;
  // With CONNECT_ONLY, curl stops once the connection is set up and sends no request.
  curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
  return curl_easy_perform(curl.get()) == CURLE_OK;
}
