/*
 * Streams the bytes once through Qt's XML reader and copies each kept element, its attributes and
 * its text into `cleaned` with the writer, refusing at the first size or depth limit it meets.
 * While streaming it builds a flat tree of Node records, indexed in document order with links as
 * indices, and a map from each id to the first element carrying it. Dropped kinds are skipped with
 * their whole content and never enter the tree or the copy. Only after the reader finishes without
 * error does drawnCount walk that tree, following `use` targets, and refuse documents that would
 * draw too much.
 */
#include "design/svg/svg_document_scan.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace orbel {

namespace {

// Namespace processing is off, so names arrive with any prefix; "svg:path" and "path" both give
// "path".
QStringView localName(QStringView qualified) {
  const qsizetype colon = qualified.lastIndexOf(QLatin1Char(':'));
  return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Elements the module would read files or fonts for; they are counted and left out.
const char* droppedKind(QStringView name) {
  if (name == u"text" || name == u"textArea" || name == u"flowRoot") return "text";
  if (name == u"image") return "image";
  if (name == u"foreignObject") return "foreignObject";
  if (name == u"script") return "script";
  return nullptr;
}

// Definitions whose paint or effect does not become an outline; the shapes using them are kept.
const char* effectKind(QStringView name) {
  if (name == u"linearGradient" || name == u"radialGradient") return "gradient";
  if (name == u"pattern") return "pattern";
  if (name == u"filter") return "filter";
  if (name == u"mask") return "mask";
  if (name == u"clipPath") return "clipPath";
  return nullptr;
}

// Four numbers split by any run of whitespace or commas: "0,0 100 50" gives QRectF(0, 0, 100, 50),
// while "0 0 0 10", three parts or a word gives nothing.
std::optional<QRectF> parseViewBox(const QString& text) {
  static const QRegularExpression kSeparators(QStringLiteral("[\\s,]+"));
  const QStringList parts = text.trimmed().split(kSeparators, Qt::SkipEmptyParts);
  if (parts.size() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].toDouble(&ok);
    if (!ok || !std::isfinite(v[i])) return std::nullopt;
  }
  if (!(v[2] > 0) || !(v[3] > 0)) return std::nullopt;
  return QRectF(v[0], v[1], v[2], v[3]);
}

// Points a path's data gives, roughly: one per pair of numbers.
qsizetype pathPoints(QStringView d) {
  // Each run of digits and dots counts as one number, and signs, commas, spaces and command
  // letters separate runs: "M10,20 L30.5,40" has four numbers and so two points.
  qsizetype numbers = 0;
  bool inNumber = false;
  for (const QChar c : d) {
    const bool part = c.isDigit() || c == u'.';
    if (part && !inNumber) ++numbers;
    // An exponent's sign and digits belong to the number before it.
    inNumber = part || (inNumber && (c == u'e' || c == u'E'));
  }
  return numbers / 2;
}

// Links are indices into the scan's node vector, with -1 for none; lastChild lets a new child be
// appended without walking the sibling chain.
struct Node {
  int parent = -1;
  int firstChild = -1;
  int nextSibling = -1;
  int lastChild = -1;
  QString href;  // a `use` element's "#id" target
};

// How many elements are drawn from the root once every `use` draws its target again; stops at
// the limit, and reports a loop of references as over it.
int64_t drawnCount(const std::vector<Node>& nodes, const std::unordered_map<QString, int>& ids) {
  // weight holds the memoised count for a finished node and -1 until then; onStack marks the nodes
  // on the current chain of frames, which is how a loop is seen.
  std::vector<int64_t> weight(nodes.size(), -1);
  std::vector<char> onStack(nodes.size(), 0);
  const int64_t kOver = SvgDocumentScan::kMaxDrawn + 1;
  // An explicit stack: reference chains may be as long as the document.
  struct Frame {
    int node;
    int stage;  // 0: children next, 1: reference next, 2: done
    int child;
    // Starts at 1 for the node itself, then gains each child's weight and the target's weight.
    int64_t sum;
  };
  std::vector<Frame> stack;
  auto push = [&](int n) {
    onStack[size_t(n)] = 1;
    stack.push_back({n, 0, nodes[size_t(n)].firstChild, 1});
  };
  if (nodes.empty()) return 0;
  push(0);
  int64_t returned = 0;
  bool haveReturn = false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    // The finished child's or target's weight goes to the frame now on top, capped at kOver so the
    // sums cannot overflow.
    if (haveReturn) {
      f.sum = std::min(kOver, f.sum + returned);
      haveReturn = false;
    }
    int next = -1;
    // f.child moves to the next sibling before descending, so this frame resumes at that sibling
    // when the child returns.
    if (f.stage == 0) {
      if (f.child >= 0) {
        next = f.child;
        f.child = nodes[size_t(f.child)].nextSibling;
      } else {
        f.stage = 1;
      }
    }
    // Once the children are done, a `use` adds its target once; an href with no matching id adds
    // nothing.
    if (next < 0 && f.stage == 1) {
      f.stage = 2;
      const QString& href = nodes[size_t(f.node)].href;
      if (!href.isEmpty()) {
        const auto it = ids.find(href);
        if (it != ids.end()) next = it->second;
      }
    }
    if (next >= 0) {
      // The target is an ancestor or sits on a chain of references leading back here.
      if (onStack[size_t(next)]) return kOver;  // a loop
      // A subtree already weighed is added again without being walked again: a group of 10
      // elements targeted by three `use` elements adds 30 but is walked once.
      if (weight[size_t(next)] >= 0) {
        returned = weight[size_t(next)];
        haveReturn = true;
      } else {
        // push may reallocate the stack, so f must not be touched after it; the loop restarts and
        // takes a fresh reference.
        push(next);
      }
      continue;
    }
    // Finished: memoise, unmark, and hand the sum to the frame below.
    if (f.stage == 2) {
      weight[size_t(f.node)] = f.sum;
      onStack[size_t(f.node)] = 0;
      returned = f.sum;
      haveReturn = true;
      stack.pop_back();
      if (returned >= kOver) return kOver;
    }
  }
  return weight[0];
}

}  // namespace

SvgDocumentScan SvgDocumentScan::scan(const QByteArray& bytes) {
  SvgDocumentScan out;
  // Checked before any parsing.
  if (bytes.size() > kMaxBytes) {
    out.refusal = SvgRefusal::tooLarge;
    return out;
  }
  QXmlStreamReader in(bytes);
  in.setNamespaceProcessing(false);
  QXmlStreamWriter writer(&out.cleaned);
  writer.writeStartDocument();

  std::vector<Node> nodes;
  std::vector<int> open;
  std::unordered_map<QString, int> ids;
  bool sawRoot = false;
  while (!in.atEnd()) {
    switch (in.readNext()) {
      case QXmlStreamReader::StartElement: {
        const QStringView name = localName(in.qualifiedName());
        const QXmlStreamAttributes attributes = in.attributes();
        // The first start element is the root; its size attributes are read here and it is copied
        // like any other element.
        if (!sawRoot) {
          sawRoot = true;
          if (name != u"svg") {
            out.refusal = SvgRefusal::notSvg;
            return out;
          }
          out.width = attributes.value(QLatin1String("width")).toString();
          out.height = attributes.value(QLatin1String("height")).toString();
          out.viewBox = parseViewBox(attributes.value(QLatin1String("viewBox")).toString());
          out.preserveAspectRatio = attributes.value(QLatin1String("preserveAspectRatio")).toString();
        }
        // skipCurrentElement consumes the element through its end tag, so nothing of it is
        // written, pushed on `open` or added to the tree.
        if (const char* kind = droppedKind(name)) {
          ++out.notImported[kind];
          in.skipCurrentElement();
          break;
        }
        // Effect definitions are counted but still copied with their content.
        if (const char* kind = effectKind(name)) ++out.notImported[kind];
        if (name == u"path" && pathPoints(attributes.value(QLatin1String("d"))) > kMaxPathPoints)
          ++out.notImported["truncatedPath"];
        // nodes.size() is the count so far; open.size() is the number of enclosing elements, 0 for
        // the root.
        if (int(nodes.size()) >= kMaxElements) {
          out.refusal = SvgRefusal::tooLarge;
          return out;
        }
        if (int(open.size()) >= kMaxDepth) {
          out.refusal = SvgRefusal::tooComplex;
          return out;
        }
        Node node;
        node.parent = open.empty() ? -1 : open.back();
        if (name == u"use") {
          // Only "#id" references within the document are kept; xlink:href is preferred over href.
          // A reference to another file records no href and adds no weight.
          QStringView href = attributes.value(QLatin1String("xlink:href"));
          if (href.isEmpty()) href = attributes.value(QLatin1String("href"));
          if (href.startsWith(QLatin1Char('#'))) node.href = href.mid(1).toString();
        }
        const int index = int(nodes.size());
        if (node.parent >= 0) {
          Node& parent = nodes[size_t(node.parent)];
          if (parent.lastChild >= 0)
            nodes[size_t(parent.lastChild)].nextSibling = index;
          else
            parent.firstChild = index;
          parent.lastChild = index;
        }
        nodes.push_back(std::move(node));
        const QStringView id = attributes.value(QLatin1String("id"));
        // try_emplace keeps the first element with an id; later duplicates do not replace it.
        if (!id.isEmpty()) ids.try_emplace(id.toString(), index);
        open.push_back(index);
        // The qualified name and every attribute are written as read, so prefixes and xlink
        // attributes survive the copy.
        writer.writeStartElement(in.qualifiedName().toString());
        writer.writeAttributes(attributes);
        break;
      }
      case QXmlStreamReader::EndElement:
        if (!open.empty()) open.pop_back();
        writer.writeEndElement();
        break;
      case QXmlStreamReader::Characters:
        // Text outside any open element is not copied.
        if (open.empty()) break;
        if (in.isCDATA())
          writer.writeCDATA(in.text().toString());
        else
          writer.writeCharacters(in.text().toString());
        break;
      default:
        // The document type, comments, processing instructions and entity references that
        // could not be resolved are left behind.
        break;
    }
  }
  // A reader error or a document without elements refuses as not SVG.
  if (in.hasError() || !sawRoot) {
    out.refusal = SvgRefusal::notSvg;
    return out;
  }
  writer.writeEndDocument();
  if (drawnCount(nodes, ids) > kMaxDrawn) {
    out.refusal = SvgRefusal::tooComplex;
    return out;
  }
  return out;
}

}  // namespace orbel
