#pragma once
// Who asked a local API request that came over TCP: the server's connection and the request's
// place among that connection's requests. It goes with the request to the window and comes back
// with the answer beside the message (nothing of it is on the wire), so that the answer reaches
// the client whose request it answers, whatever "_ID" other clients use. A request that came
// another way (UDP, KIVORA) has none: its answer goes to no TCP client.
#include <QMetaType>
#include <QtGlobal>

struct ApiAsker
{
    quint64 client = 0;  // the connection's number, never given twice by one server; 0: none
    quint64 request = 0; // the request's number on that connection

    bool isNone() const { return client == 0; }
    friend bool operator==(ApiAsker const &, ApiAsker const &) = default;
};

Q_DECLARE_METATYPE(ApiAsker)
