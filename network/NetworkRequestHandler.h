#pragma once
// The one call through which network code hands a local API request to the program (the main
// window serves it), so that this library never needs the window itself.
#include "Message.h"

class NetworkRequestHandler
{
public:
    virtual ~NetworkRequestHandler() = default;
    // Handles one request exactly as if a local API client had sent it.
    virtual void networkMessage(Message const &request) = 0;
    // A text an outside program asks to send: queued to go out once, as typed text does, as soon
    // as the station is idle, whether or not automatic replies are on.
    virtual void sendFreeText(QString const &text) = 0;
};
