/*
 * Converts between a reader target and JSON. linkText and label give readable names, and linkJson
 * writes the link fields. fromJson checks an inventory entry field by field, stops at the first
 * bad field, and turns a serial device path into a local COM number. ReadoutJson builds a record
 * from the form's panels after a readout. It adds the page-dependent fields only for pages that
 * were decoded. MacForFileName normalises MAC text, and fromJson uses it to check the "mac" field.
 */
#include "fleet/Target.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QRegularExpression>

#include "config/ConfigData.h"
#include "engine/ReaderIdentity.h"
#include "platform/SerialPorts.h"
#include "readers/ReadersPanel.h"
#include "shell/TfPrincipale.h"

namespace fleet {

QString Target::linkText() const
{
    if (link == LINK_IP)
        return QStringLiteral("IP ") + address;
    if (link == LINK_USB)
        return QStringLiteral("USB");
    // An unresolved port still shows its path, e.g. "COM (/dev/ttyUSB0)".
    if (link == LINK_NONE)
        return QStringLiteral("COM (%1)").arg(port);
    const QString name = SerialPorts::nameFor(link);
    // Any other value is a COM number; the path is added when known, e.g. "COM3 (/dev/pts/4)".
    return port.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, port);
}

QString Target::label() const
{
    return QStringLiteral("%1 - lecteur %2").arg(linkText()).arg(number);
}

QJsonObject Target::linkJson() const
{
    // Every link other than IP and USB is written as "serial", LINK_NONE included, so the port
    // path goes back through fromJson.
    QJsonObject o{{"link", link == LINK_IP ? "ip" : link == LINK_USB ? "usb" : "serial"}, {"number", number}};
    if (link == LINK_IP)
        o["address"] = address;
    else if (link != LINK_USB)
        o["port"] = port;
    // fmi is always written; mac is not.
    o["fmi"] = fmi;
    return o;
}

bool Target::fromJson(const QJsonObject &o, const QString &where, Target &out, QString *error)
{
    // With `where` "readers[2]" a bad number gives "readers[2].number : numéro de lecteur 0 à 255
    // attendu". It returns false so each check can return it directly.
    const auto refuse = [&](const QString &field, const QString &why) {
        if (error)
            *error = QStringLiteral("%1.%2 : %3").arg(where, field, why);
        return false;
    };
    Target t;
    const QString link = o["link"].toString();
    if (!o["link"].isString() || !QStringList{"ip", "usb", "serial"}.contains(link))
        return refuse(QStringLiteral("link"), QStringLiteral("« ip », « serial » ou « usb » attendu"));
    const QJsonValue number = o["number"];
    // A fractional value such as 3.5 fails the equality test, and the string "1" fails isDouble.
    if (!number.isDouble() || number.toDouble() != double(number.toInt()) || number.toInt() < 0 ||
        number.toInt() > 255)
        return refuse(QStringLiteral("number"), QStringLiteral("numéro de lecteur 0 à 255 attendu"));
    t.number = number.toInt();
    if (o.contains("fmi") && !o["fmi"].isBool())
        return refuse(QStringLiteral("fmi"), QStringLiteral("true ou false attendu"));
    // A missing "fmi" reads as false.
    t.fmi = o["fmi"].toBool();
    if (o.contains("mac")) {
        // An empty string is accepted and leaves the MAC unknown. Any other text must parse, but
        // it is stored as written, not normalised.
        if (!o["mac"].isString() || (!o["mac"].toString().isEmpty() && MacForFileName(o["mac"].toString()).isEmpty()))
            return refuse(QStringLiteral("mac"), QStringLiteral("adresse MAC attendue"));
        t.mac = o["mac"].toString();
    }
    if (link == QLatin1String("ip")) {
        t.link = LINK_IP;
        bool ok = false;
        QHostAddress(o["address"].toString()).toIPv4Address(&ok);
        if (!o["address"].isString() || !ok)
            return refuse(QStringLiteral("address"), QStringLiteral("adresse IPv4 attendue"));
        t.address = o["address"].toString();
    } else if (link == QLatin1String("usb")) {
        t.link = LINK_USB;
    } else {
        if (!o["port"].isString() || o["port"].toString().isEmpty())
            return refuse(QStringLiteral("port"), QStringLiteral("chemin du port série attendu"));
        t.port = o["port"].toString();
        // A port absent now (an adapter unplugged) makes that reader fail, not the file; a
        // path that is there but is no serial device (a file, a folder) is never opened.
        if (QFileInfo::exists(t.port) && !SerialPorts::IsSerialDevice(t.port))
            return refuse(QStringLiteral("port"), QStringLiteral("« %1 » n'est pas un port série").arg(t.port));
        // An existing port gets its COM number for this run; a missing one becomes LINK_NONE,
        // which the reader's open() refuses.
        t.link = QFileInfo::exists(t.port) ? SerialPorts::numberFor(t.port) : LINK_NONE;
    }
    // `out` is assigned only on success; a refused entry leaves it unchanged.
    out = t;
    return true;
}

const QStringList &ConfigurationFields()
{
    static const QStringList fields = {"cardTypes", "options", "strikeTimes", "leds", "centres"};
    return fields;
}

const QStringList &IdentityFields()
{
    static const QStringList fields = {"reader", "link",  "address",  "port",        "number",
                                       "fmi",    "mac",   "network",  "version",     "rawVersion",
                                       "build",  "kindCode", "antennaBuild", "bootloader"};
    return fields;
}

QJsonObject ReadoutJson(TfPrincipale &w, const readers::Readout &readout)
{
    const ReaderIdentity &id = w.readers.identity();
    const config::ConfigPanel &c = w.config;
    // A reader in its bootloader gives only the identity fields: no card types, options or pages.
    const bool bootloader = w.readers.IsBootloader();
    QJsonObject o{
        {"reader", w.links.ReaderNumber()}, {"version", id.version},   {"rawVersion", id.rawVersion},
        {"kind", KindName(id.kind)},        {"kindCode", id.kind},     {"build", id.build},
        {"antennaBuild", id.antennaBuild},  {"bootloader", bootloader}};
    if (bootloader)
        return o;
    QJsonArray cards;
    // Each checked box index becomes its card type name, in box order.
    for (int i = 0; i < c.cbxgCCartes.count(); ++i)
        if (c.cbxgCCartes.isChecked(i))
            cards.append(config::CardTypeName(i));
    o["cardTypes"] = cards;
    // The options by the captions the boxes show for this reader.
    QJsonObject options;
    for (const ui::CheckBox *box : c.options)
        options[box->caption()] = box->checked();
    // The location box is stored with the options, under its own caption.
    options[c.cbLocation.caption()] = c.cbLocation.checked();
    o["options"] = options;
    // Each field below is written only if its page was decoded. A page that failed leaves the
    // field out rather than writing the form's stale value.
    const auto read = [&readout](int page) { return readout.pagesDecoded.contains(page); };
    // The configuration word as the "Config" field shows it (the words page: card types,
    // word, 0).
    if (read(1))
        o["configWord"] = c.eDataCfg.text().mid(4, 4);
    if (read(2))
        o["strikeTimes"] = QJsonArray{c.eGache1.value(), c.eGache2.value()};
    if (read(3))
        o["leds"] = c.eLeds.text();
    // The centres are written whatever pages were decoded.
    o["centres"] = QJsonArray::fromStringList(c.mCentres.lines());
    if (read(5))
        o["mac"] = w.readers.eMac.text();
    if (read(6))
        o["network"] = w.readers.state.networkText;
    return o;
}

QString MacForFileName(const QString &mac)
{
    // Six hex pairs, each separated by ':' or '-' (the two may be mixed), with an optional leading
    // colon.
    static const QRegularExpression pattern(
        QStringLiteral("^:?([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})$"));
    // Surrounding spaces are ignored.
    const QRegularExpressionMatch m = pattern.match(mac.trimmed());
    if (!m.hasMatch())
        return QString();
    QStringList parts;
    // For example "02:52:53:00:0a:01" becomes "02-52-53-00-0A-01".
    for (int i = 1; i <= 6; ++i)
        parts << m.captured(i).toUpper();
    return parts.join(u'-');
}

} // namespace fleet
