#pragma once
// What the logging classes read of the settings store, taken from a Configuration. Header only:
// the main window (which links the settings store) includes it; the logging library does not
// depend on the store.
#include "Bands.h"
#include "Configuration.h"
#include "ContactFanOut.h"
#include "LogBook.h"
#include "LogQSO.h"
#include "TextLogs.h"

namespace StationConfig {

inline std::function<QDir()> dataDirectory(Configuration const *configuration)
{
    return [configuration] { return configuration->writeable_data_dir(); };
}

inline std::function<QString(Radio::Frequency)> bandName(Configuration const *configuration)
{
    return [configuration](Radio::Frequency f) { return configuration->bands()->find(f); };
}

inline TextLogs::Setting writeLogs(Configuration const *configuration)
{
    return [configuration] { return configuration->write_logs(); };
}

inline LogQSO::Inputs logQsoInputs(Configuration const *configuration)
{
    return LogQSO::Inputs{dataDirectory(configuration), bandName(configuration), {}};
}

// Read at each logged contact.
inline FanOutSettings fanOutSettings(Configuration const &c)
{
    FanOutSettings s;
    s.udpEnabled = c.udpEnabled();
    s.tcpEnabled = c.tcpEnabled();
    s.broadcastToN1mm = c.broadcast_to_n1mm();
    s.validN1mmInfo = c.valid_n1mm_info();
    s.n1mmHost = c.n1mm_server_name();
    s.n1mmPort = c.n1mm_server_port();
    s.broadcastToN3fjp = c.broadcast_to_n3fjp();
    s.validN3fjpInfo = c.valid_n3fjp_info();
    s.n3fjpHost = c.n3fjp_server_name();
    s.n3fjpPort = c.n3fjp_server_port();
    s.kivoraEnabled = c.kivor_protocol_enabled();
    return s;
}
} // namespace StationConfig
