#include "render/mesh_writer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <unordered_map>

#include "base/safe_file.h"

static_assert(std::endian::native == std::endian::little,
              "the binary files are written by copying little-endian memory");

namespace {

// --- The mesh. ---

// A direction in extended precision: the differences and products of doubles neither overflow
// nor underflow there, so a triangle has no area only where its corners lie on one line.
struct TDirection {
  long double x = 0.0L, y = 0.0L, z = 0.0L;
};

// The cross product of b - a and c - a. One operand of each difference is widened first, so the
// subtraction itself runs in long double. For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) it gives
// (0, 0, 1): corners that run counter-clockwise seen from +z point to +z.
TDirection Cross(const TVector3& a, const TVector3& b, const TVector3& c) {
  const long double ux = static_cast<long double>(b.x) - a.x;
  const long double uy = static_cast<long double>(b.y) - a.y;
  const long double uz = static_cast<long double>(b.z) - a.z;
  const long double wx = static_cast<long double>(c.x) - a.x;
  const long double wy = static_cast<long double>(c.y) - a.y;
  const long double wz = static_cast<long double>(c.z) - a.z;
  return {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
}

long double LengthOf(const TDirection& d) {
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The direction scaled to unit length; the zero direction stays zero.
TDirection UnitOf(const TDirection& d) {
  const long double length = LengthOf(d);
  // Dividing by zero would give NaN here. VertexNormals also needs the zero back, to recognise
  // normals that cancel out.
  if (length == 0.0L) return d;
  return {d.x / length, d.y / length, d.z / length};
}

TVector3 ToVector(const TDirection& d) {
  return {static_cast<double>(d.x), static_cast<double>(d.y), static_cast<double>(d.z)};
}

// The unit normal of the triangle a, b, c, counter-clockwise; zero where it has no area.
TDirection TriangleNormal(const TVector3& a, const TVector3& b, const TVector3& c) {
  return UnitOf(Cross(a, b, c));
}

// The cross product catches three different corners on one line. It is compared with exactly zero,
// without a tolerance, so a very thin triangle stays in the mesh.
bool IsDegenerate(const TVector3& a, const TVector3& b, const TVector3& c) {
  if (SameCorner(a, b) || SameCorner(b, c) || SameCorner(c, a)) return true;
  const TDirection cross = Cross(a, b, c);
  return cross.x == 0.0L && cross.y == 0.0L && cross.z == 0.0L;
}

// Doubles compared and hashed by their bits.
template <size_t N>
struct TBitsKey {
  // Bits keep 0.0 and -0.0 apart and let a NaN equal itself, which a hash map needs of its keys
  // and == on doubles does not give.
  std::array<uint64_t, N> bits;
  bool operator==(const TBitsKey&) const = default;
};

struct THashBits {
  template <size_t N>
  size_t operator()(const TBitsKey<N>& key) const {
    uint64_t hash = 0x9e3779b97f4a7c15u;
    for (const uint64_t word : key.bits) {
      // The hash so far enters each step, so the order of the coordinates counts. A collision
      // costs only time, since the map still compares all the bits.
      hash ^= word + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
    }
    return static_cast<size_t>(hash);
  }
};

TBitsKey<3> KeyOf(const TVector3& v) {
  return {
      {std::bit_cast<uint64_t>(v.x), std::bit_cast<uint64_t>(v.y), std::bit_cast<uint64_t>(v.z)}};
}

TBitsKey<2> KeyOf(const TParameterPoint& p) {
  return {{std::bit_cast<uint64_t>(p.r), std::bit_cast<uint64_t>(p.s)}};
}

// The index of a value among those seen, added at the end when it is new.
template <typename Value, size_t N>
class TIndexByBits {
 public:
  TIndexByBits(std::vector<Value>& values, size_t expected) : values_(values) {
    index_.reserve(expected);
  }
  int32_t IndexOf(const Value& value) {
    // The index offered is the place the value would take at the end of the list; the map keeps it
    // only for a new key. The value must then be appended at once to keep both in step: with three
    // values stored, a new one gets index 3, while a known one returns its old index.
    const auto [place, added] =
        index_.try_emplace(KeyOf(value), static_cast<int32_t>(values_.size()));
    if (added) values_.push_back(value);
    return place->second;
  }

 private:
  // The caller's list, which must outlive this object and grow only through IndexOf while it is in
  // use.
  std::vector<Value>& values_;
  std::unordered_map<TBitsKey<N>, int32_t, THashBits> index_;
};

// The two triangles of a quad, by its corners.
constexpr int kQuadTriangles[2][3] = {{0, 1, 2}, {2, 3, 0}};

// Every vertex's normal: the mean of its triangles' unit normals, or the first one's where they
// cancel out.
std::vector<TVector3> VertexNormals(const TMesh& mesh) {
  std::vector<TDirection> sums(mesh.Positions.size());
  std::vector<TDirection> firsts(mesh.Positions.size());
  std::vector<bool> reached(mesh.Positions.size(), false);
  for (const TMeshTriangle& triangle : mesh.Triangles) {
    const auto& v = triangle.Vertex;
    const TDirection normal =
        TriangleNormal(mesh.Positions[v[0]], mesh.Positions[v[1]], mesh.Positions[v[2]]);
    for (const int32_t vertex : v) {
      TDirection& sum = sums[vertex];
      sum = {sum.x + normal.x, sum.y + normal.y, sum.z + normal.z};
      // The fallback for a sum of zero: two triangles with normals (0, 0, 1) and (0, 0, -1) cancel
      // out, and their vertex takes (0, 0, 1).
      if (!reached[vertex]) firsts[vertex] = normal;
      reached[vertex] = true;
    }
  }
  std::vector<TVector3> normals(mesh.Positions.size());
  for (size_t vertex = 0; vertex < normals.size(); ++vertex) {
    // The sum needs no division by the number of triangles, since scaling to unit length gives the
    // same direction.
    const TDirection mean = UnitOf(sums[vertex]);
    normals[vertex] = ToVector(LengthOf(mean) == 0.0L ? firsts[vertex] : mean);
  }
  return normals;
}

// --- The files. ---

class TBytes {
 public:
  // Appends after whatever the caller's vector already holds; EncodeStl depends on this to keep
  // its header in front.
  explicit TBytes(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  template <typename T>
  void Binary(T value) {
    // The argument's type decides the width in the file: a uint8_t takes one byte, a double eight.
    // Callers therefore cast to the exact type the format asks for.
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
  }
  // The shortest digits that read back to the value, in any locale.
  void Number(double value) {
    // The longest shortest form, such as -1.7976931348623157e+308, has 24 characters, so the
    // buffer suffices. to_chars adds no terminating zero; result.ptr marks the end.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    bytes_.insert(bytes_.end(), digits, result.ptr);
  }
  // Callers convert to int64_t first, because an int32_t or size_t argument would be ambiguous
  // between this overload and the one for double.
  void Number(int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    bytes_.insert(bytes_.end(), digits, result.ptr);
  }

 private:
  std::vector<uint8_t>& bytes_;
};

void ObjLine(TBytes& out, std::string_view tag, std::initializer_list<double> values) {
  out.Text(tag);
  for (const double value : values) {
    out.Text(" ");
    out.Number(value);
  }
  out.Text("\n");
}

// The line that begins an object, its name one word, as readers take only the first: blanks
// and control characters become "_". Out of line: GCC 12 warns of the vector's insert where it
// is inlined beside the empty name it cannot rule out.
[[gnu::noinline]] void ObjObjectLine(TBytes& out, std::string_view name) {
  std::string word(name);
  for (char& c : word)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') c = '_';
  out.Text("o ");
  out.Text(word);
  out.Text("\n");
}

// OBJ counts from 1; a corner is vertex/parameter/normal, the normal sharing the vertex's index.
void ObjFace(TBytes& out, const TMeshTriangle& triangle, bool withParameters) {
  out.Text("f");
  for (int k = 0; k < 3; ++k) {
    // Widened before the addition, so that the largest int32_t index cannot overflow.
    const int64_t vertex = int64_t{triangle.Vertex[k]} + 1;
    out.Text(" ");
    out.Number(vertex);
    out.Text("/");
    // Both slashes stay when the parameter is left out: vertices 0, 1, 2 give "f 1//1 2//2 3//3".
    if (withParameters) out.Number(int64_t{triangle.Parameter[k]} + 1);
    out.Text("/");
    out.Number(vertex);
  }
  out.Text("\n");
}

std::vector<uint8_t> EncodeObj(const TMesh& mesh) {
  std::vector<uint8_t> bytes;
  TBytes out(bytes);
  out.Text("# Penumbrix surface\n");
  for (const TVector3& p : mesh.Positions) ObjLine(out, "v", {p.x, p.y, p.z});
  for (const TParameterPoint& p : mesh.Parameters) ObjLine(out, "vt", {p.r, p.s});
  for (const TVector3& n : mesh.Normals) ObjLine(out, "vn", {n.x, n.y, n.z});
  size_t object = 0;
  for (size_t t = 0; t < mesh.Triangles.size(); ++t) {
    for (; object < mesh.Objects.size() && mesh.Objects[object].FirstTriangle <= t; ++object)
      ObjObjectLine(out, mesh.Objects[object].Name);
    ObjFace(out, mesh.Triangles[t], !mesh.Parameters.empty());
  }
  return bytes;
}

// An 80-byte header that does not begin with "solid", which would mark a text file.
constexpr std::string_view kStlHeader = "Penumbrix surface, binary STL";
constexpr size_t kStlHeaderSize = 80;

void StlPoint(TBytes& out, const TVector3& p) {
  out.Binary(static_cast<float>(p.x));
  out.Binary(static_cast<float>(p.y));
  out.Binary(static_cast<float>(p.z));
}

std::vector<uint8_t> EncodeStl(const TMesh& mesh) {
  std::vector<uint8_t> bytes(kStlHeaderSize, 0);
  std::copy(kStlHeader.begin(), kStlHeader.end(), bytes.begin());
  // A facet takes 50 bytes: twelve floats for the normal and three corners, then two attribute
  // bytes. With the 4-byte count, two triangles make 80 + 4 + 100 = 184 bytes.
  bytes.reserve(kStlHeaderSize + 4 + 50 * mesh.Triangles.size());
  TBytes out(bytes);
  out.Binary(static_cast<uint32_t>(mesh.Triangles.size()));
  for (const TMeshTriangle& triangle : mesh.Triangles) {
    const TVector3& a = mesh.Positions[triangle.Vertex[0]];
    const TVector3& b = mesh.Positions[triangle.Vertex[1]];
    const TVector3& c = mesh.Positions[triangle.Vertex[2]];
    // Computed from the double-precision corners, so the facet keeps its direction even where
    // rounding to float makes corners coincide.
    StlPoint(out, ToVector(TriangleNormal(a, b, c)));
    StlPoint(out, a);
    StlPoint(out, b);
    StlPoint(out, c);
    out.Binary(uint16_t{0});  // no attributes
  }
  return bytes;
}

std::vector<uint8_t> EncodePly(const TMesh& mesh) {
  std::vector<uint8_t> bytes;
  TBytes out(bytes);
  // The properties declared here fix the records below: 3 * 8 + 3 * 4 = 36 bytes per vertex and 1
  // + 3 * 4 = 13 per face. A change to one needs the same change to the other.
  out.Text("ply\nformat binary_little_endian 1.0\ncomment Penumbrix surface\nelement vertex ");
  out.Number(static_cast<int64_t>(mesh.Positions.size()));
  out.Text(
      "\nproperty double x\nproperty double y\nproperty double z\n"
      "property float nx\nproperty float ny\nproperty float nz\nelement face ");
  out.Number(static_cast<int64_t>(mesh.Triangles.size()));
  out.Text("\nproperty list uchar int vertex_indices\nend_header\n");
  for (size_t vertex = 0; vertex < mesh.Positions.size(); ++vertex) {
    const TVector3& p = mesh.Positions[vertex];
    const TVector3& n = mesh.Normals[vertex];
    for (const double coordinate : {p.x, p.y, p.z}) out.Binary(coordinate);
    for (const double component : {n.x, n.y, n.z}) out.Binary(static_cast<float>(component));
  }
  for (const TMeshTriangle& triangle : mesh.Triangles) {
    out.Binary(uint8_t{3});
    for (const int32_t vertex : triangle.Vertex) out.Binary(vertex);
  }
  return bytes;
}

int32_t PartStart(const std::vector<TMeshPart>& parts, size_t part) {
  return part == 0 ? 0 : parts[part - 1].EndQuad;
}

}  // namespace

TMesh BuildMesh(const TSurfaceQuad* quads, int32_t count, const TSurfaceQuad* parameters,
                const std::vector<TMeshPart>& parts) {
  TMesh mesh;
  size_t part = 0;
  // A grid has about one vertex per quad.
  TIndexByBits<TVector3, 3> vertices(mesh.Positions, static_cast<size_t>(count) + 1);
  TIndexByBits<TParameterPoint, 2> parameterPoints(mesh.Parameters,
                                                   parameters ? static_cast<size_t>(count) + 1 : 0);
  mesh.Triangles.reserve(2 * static_cast<size_t>(count));
  for (int32_t q = 0; q < count; ++q) {
    // The parts that begin here; one without quads is no object.
    for (; part < parts.size() && q >= PartStart(parts, part); ++part)
      if (parts[part].EndQuad > PartStart(parts, part))
        mesh.Objects.push_back({parts[part].Name, mesh.Triangles.size()});
    const TVector3* corner = quads[q].V;
    for (const auto& corners : kQuadTriangles) {
      if (IsDegenerate(corner[corners[0]], corner[corners[1]], corner[corners[2]])) continue;
      TMeshTriangle& triangle = mesh.Triangles.emplace_back();
      for (int k = 0; k < 3; ++k) {
        triangle.Vertex[k] = vertices.IndexOf(corner[corners[k]]);
        if (!parameters) continue;
        const TVector3& at = parameters[q].V[corners[k]];
        triangle.Parameter[k] = parameterPoints.IndexOf({at.x, at.y});
      }
    }
  }
  mesh.Normals = VertexNormals(mesh);
  return mesh;
}

std::vector<uint8_t> EncodeMesh(const TMesh& mesh, TMeshFormat format) {
  switch (format) {
    case TMeshFormat::Stl:
      return EncodeStl(mesh);
    case TMeshFormat::Ply:
      return EncodePly(mesh);
    case TMeshFormat::Obj:
      break;
  }
  return EncodeObj(mesh);
}

std::optional<std::string> WriteMesh(const std::string& path, TMeshFormat format,
                                     const TMesh& mesh) {
  // The whole file is built in memory before writing starts, so memory use grows with the mesh.
  const std::vector<uint8_t> bytes = EncodeMesh(mesh, format);
  return WriteFileSafely(path, bytes);
}
