/*
 * Forwards each call to the one process-wide manager, which is created on first use and does all
 * the work; until start has run, a get or set ends with kStopping.
 */
#include "kren/bincache/Client.h"

#include "kren/bincache/Manager.h"

namespace bincache {

bool start(const std::string& host, std::uint16_t basePort, const Settings& settings)
{
    return manager::instance().start(host, basePort, settings);
}

void stop()
{
    manager::instance().stop();
}

void get(const Key& key, Callback callback)
{
    manager::instance().getBinaryCacheUnTrust(key, std::move(callback));
}

void set(const Key& key, std::shared_ptr<Binary> blob, Callback callback)
{
    manager::instance().setBinaryCacheUnTrust(key, std::move(blob), std::move(callback));
}

void dispatchCompleted()
{
    manager::instance().dispatchCompleted();
}

} // namespace bincache
