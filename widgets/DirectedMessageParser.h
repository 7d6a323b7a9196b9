#pragma once
// Reads one line of compose text the way it will be understood on air and splits it into
// display tokens (sender prefix, target, relay chain, group, directed command), each with a
// tool-tip. The tokens only feed the compose box's pills; what goes on air is built by the codec.
// The command table and the tool-tip helpers live here too; the code shares one source with
// DirectedMessageHighlighter.
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

// Upper-cases a text one UTF-16 unit at a time (QChar::toUpper), so that positions never move:
// a character whose upper case takes more than one unit (the sharp s) is left as it is.
QString composeUpper(QStringView text);

namespace DirectedMessageParser {

struct Token
{
    enum Type { Sender = 0, Recipient = 1, Relay = 2, Command = 3, Group = 4 };

    int start = 0;
    int length = 0;
    Type type = Recipient;
    QString tooltip;
    QList<std::pair<int, int>> relaySegments; // hops of a Relay token as (start, length) in the line
    int emphasisSegment = -1;                 // index of the hop shown in bold, -1 for none
    bool partialRelay = false;                // a Relay that continues from the selected callsign
};

// The tokens of one line, in the order found: at most one sender, one target and one command.
QList<Token> parseTokensForLine(QString const &line, QString const &selectedCallsign);

using ArgParser = std::optional<QString> (*)(QStringView);

// One row of the command table.
struct PillCommandDef
{
    char const *command;     // Latin-1
    char const *description; // UTF-8, may hold "%1" for the argument
    bool takesArgument;
    bool standalone; // may open a line that has no target
    ArgParser parser;
    char const *missingArgument;
};

extern std::array<PillCommandDef, 42> const s_commandDefs;

// The rows of s_commandDefs in match order (longer first, then ascending Latin-1), built once.
QList<PillCommandDef const *> const &sortedCommandDefs();

struct CommandMatch
{
    PillCommandDef const *def = nullptr; // none for the bare question mark
    QString command;
    bool hasArgument = false;
    QString argument;
    int start = 0;
    int length = 0;
    bool matched = false;
};

struct RelayChainValidation
{
    QList<std::pair<int, int>> hops; // (start, length) in the chain; cut to the valid hops
    int validCount = 0;
    int end = 0; // end of the last valid hop
};

RelayChainValidation validateRelayChain(QString const &chain, bool continuesFromSelected,
                                        QString const &selectedCallsign);
CommandMatch matchCommandAt(QString const &text, int position, bool standaloneOnly);
QString formatCommandTooltip(CommandMatch const &match, QString const &selectedCallsign, bool directedToSelected);
QString explicitTargetTooltip(QString const &tooltip, QString const &selectedCallsign, QString const &target);

std::optional<QString> parseCallsignArg(QStringView token);
std::optional<QString> parseQueryCallArg(QStringView token);
std::optional<QString> parseMessageIdArg(QStringView token);
std::optional<QString> parseGridArg(QStringView token);

} // namespace DirectedMessageParser

namespace DirectedMessageTooltipUtils {
// "A", "A and B", "A, B and C"; empty for no items.
QString joinHumanList(QList<QString> const &items);
// "Relay to X" for one item, "Routing through A, B to X" for more, empty for none.
QString routingTooltipFromTexts(QList<QString> const &items);
// The routing text of the segments cut out of text.
QString relayTooltip(QString const &text, QList<std::pair<int, int>> const &segments);
} // namespace DirectedMessageTooltipUtils
