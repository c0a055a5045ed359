/*
 * Owns the single ProgramGlobals through a file-local pointer. setUpGlobals builds it and hands
 * its cookie jar to HttpRequest, and tearDownGlobals unhooks the jar before freeing it.
 */
#include "support/globals/program_globals.h"

#include "support/http/http_request.h"
#include "support/ini/ini_text.h"
#include "support/module/gzip_codec.h"

namespace pricewren {

namespace {
std::unique_ptr<ProgramGlobals> instance;
}

ProgramGlobals::ProgramGlobals() = default;
ProgramGlobals::~ProgramGlobals() = default;

ProgramGlobals& globals() {
    // Dereferences without a check; call globalsReady first wherever setup may not have run.
    return *instance;
}

bool globalsReady() {
    return instance != nullptr;
}

void setUpGlobals() {
    instance = std::make_unique<ProgramGlobals>();
    instance->gzipCodec = std::make_unique<GzipCodec>();
    instance->gzipCodec->load();
    instance->cookieJar = std::make_unique<IniText>();
    HttpRequest::setCookieJar(instance->cookieJar.get());
}

void tearDownGlobals() {
    if (!instance) {
        return;
    }
    HttpRequest::setCookieJar(nullptr);
    instance.reset();
}

} // namespace pricewren
