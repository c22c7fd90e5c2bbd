#include "framework/base/PropertyList.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace fw::PropertyList {
namespace {

// Reads up to the next start element at this level; false at the end of the parent element.
bool NextChild(QXmlStreamReader& xml) { return xml.readNextStartElement(); }

// The value after the key `wanted` in the dictionary the reader stands in; none when the
// dictionary does not hold it or the text is damaged.
std::optional<std::string> StringIn(QXmlStreamReader& xml, const QString& wanted) {
  std::optional<std::string> found;
  while (NextChild(xml)) {
    if (xml.name() != u"key") return std::nullopt;
    const QString key = xml.readElementText();
    if (!NextChild(xml)) return std::nullopt;  // a key without a value
    if (key == wanted && !found) {
      if (xml.name() != u"string") return std::nullopt;
      found = xml.readElementText().toStdString();
    } else {
      xml.skipCurrentElement();
    }
  }
  return found;
}

}  // namespace

std::optional<std::string> TopLevelString(std::string_view text, std::string_view key) {
  // The reader works on the caller's bytes, which outlive it: no copy of a file's text.
  QXmlStreamReader xml(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
  if (!NextChild(xml) || xml.name() != u"plist") return std::nullopt;
  if (!NextChild(xml) || xml.name() != u"dict") return std::nullopt;
  std::optional<std::string> value = StringIn(xml, QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
  // The whole document must be well formed, not only the part before the key.
  while (!xml.atEnd()) xml.readNext();
  if (xml.hasError()) return std::nullopt;
  return value;
}

std::string WithStrings(const std::map<std::string, std::string>& strings) {
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement("plist");
  xml.writeAttribute("version", "1.0");
  xml.writeStartElement("dict");
  for (const auto& [key, value] : strings) {
    xml.writeTextElement("key", QString::fromStdString(key));
    xml.writeTextElement("string", QString::fromStdString(value));
  }
  xml.writeEndDocument();
  return out.toStdString();
}

}  // namespace fw::PropertyList
