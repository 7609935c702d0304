// The mesh files of penumbrix-render as independent readers see them: assimp reads all three
// formats and converts each to a text STL, which admesh checks for facets whose edges run the
// wrong way round against their neighbours'. The counts are compared with the core's own mesh
// of the same surface.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "cli_fixture.h"
#include "render_options.h"
#include "run/mesh_export.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"

namespace {

// A small surface with a pole at r = 0, whose quads there keep only one triangle; every step is
// exact, so that corners that meet are the same bit for bit.
const std::vector<std::string> kSurface = {"--x",  "r*s", "--y",    "r", "--z",  "r*r*s+r",
                                           "--r1", "0",   "--r2",   "1", "--s1", "0",
                                           "--s2", "2",   "--segm", "4"};

TMesh CoreMesh() {
  const std::vector<std::string_view> arguments(kSurface.begin(), kSurface.end());
  const TParsedOptions parsed = ParseRenderOptions(arguments);
  TPlotter plotter(1);
  TQuietRunHost host;
  std::optional<TMesh> mesh = SampleMesh(plotter, parsed.Options->Panel, host);
  EXPECT_TRUE(mesh) << host.error();
  return mesh ? std::move(*mesh) : TMesh{};
}

// What a command prints on its standard output and standard error.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      text.append(buffer, read);
    }
    pclose(pipe);
  }
  return text;
}

bool Installed(const std::string& tool) {
  return !Output("command -v " + tool).empty();
}

// The first whole number after "label" and a colon, or -1 when the output has none.
long Figure(const std::string& output, const std::string& label) {
  const size_t at = output.find(label);
  if (at == output.npos) return -1;
  const size_t colon = output.find_first_not_of(' ', at + label.size());
  if (colon == output.npos || output[colon] != ':') return -1;
  const size_t digits = output.find_first_not_of(' ', colon + 1);
  if (digits == output.npos || !std::isdigit(static_cast<unsigned char>(output[digits]))) return -1;
  return std::stol(output.substr(digits));
}

// The corners of the first facet of a text STL.
std::vector<TVector3> FirstFacet(const std::string& stl) {
  std::vector<TVector3> corners;
  std::istringstream lines(stl);
  for (std::string word; corners.size() < 3 && lines >> word;) {
    if (word != "vertex") continue;
    TVector3& corner = corners.emplace_back();
    lines >> corner.x >> corner.y >> corner.z;
  }
  return corners;
}

// Corners that share a vertex and their parameters: the vertices of a reader that joins what
// is the same.
size_t CornerKinds(const TMesh& mesh) {
  std::set<std::pair<int32_t, int32_t>> kinds;
  for (const TMeshTriangle& triangle : mesh.Triangles) {
    for (int k = 0; k < 3; ++k) kinds.insert({triangle.Vertex[k], triangle.Parameter[k]});
  }
  return kinds.size();
}

struct MeshFileCase {
  std::string name;
  std::string suffix;
};

std::ostream& operator<<(std::ostream& out, const MeshFileCase& c) {
  return out << c.name;
}

class MeshFileTest : public CliTest, public testing::WithParamInterface<MeshFileCase> {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    // scripts/setup installs both.
    ASSERT_TRUE(Installed("assimp")) << "assimp is missing: install the package assimp-utils";
    ASSERT_TRUE(Installed("admesh")) << "admesh is missing: install the package admesh";
  }
};

TEST_P(MeshFileTest, IndependentReadersFindTheCoresTrianglesFacingOneWay) {
  const MeshFileCase& c = GetParam();
  const TMesh mesh = CoreMesh();
  ASSERT_LT(mesh.Triangles.size(), 2 * 25u) << "the pole's degenerate triangles are left out";
  const std::string file = (folder / ("surface." + c.suffix)).string();
  std::vector<std::string> arguments = kSurface;
  arguments.insert(arguments.end(), {"--mesh", file});
  const TCliResult result = Run(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const std::string raw = Output("assimp info '" + file + "' -r");
  EXPECT_EQ(Figure(raw, "Faces"), static_cast<long>(mesh.Triangles.size())) << raw;
  EXPECT_NE(raw.find("Primitive Types:    triangles\n"), raw.npos) << raw;
  if (c.suffix == "ply") {
    EXPECT_EQ(Figure(raw, "Vertices"), static_cast<long>(mesh.Positions.size())) << raw;
  }
  if (c.suffix == "obj") {
    // The reader gives every corner its own vertex and then joins those that are the same.
    const std::string joined = Output("assimp info '" + file + "'");
    EXPECT_EQ(Figure(joined, "Vertices"), static_cast<long>(CornerKinds(mesh))) << joined;
  }

  const std::string converted = (folder / "converted.stl").string();
  const std::string exported = Output("assimp export '" + file + "' '" + converted + "' -fstl");
  const std::string stl = ReadWholeFile(converted);
  const std::vector<TVector3> first = FirstFacet(stl);
  ASSERT_EQ(first.size(), 3u) << exported;
  for (int k = 0; k < 3; ++k) {
    const TVector3& corner = mesh.Positions[mesh.Triangles[0].Vertex[k]];
    EXPECT_FLOAT_EQ(first[k].x, corner.x) << k;
    EXPECT_FLOAT_EQ(first[k].y, corner.y) << k;
    EXPECT_FLOAT_EQ(first[k].z, corner.z) << k;
  }
  const std::string check = Output("admesh --exact --normal-directions '" + converted + "'");
  EXPECT_EQ(Figure(check, "Number of facets"), static_cast<long>(mesh.Triangles.size())) << check;
  EXPECT_EQ(Figure(check, "Number of parts"), 1) << check;
  EXPECT_EQ(Figure(check, "Backwards edges"), 0) << check;
  EXPECT_EQ(Figure(check, "Facets reversed"), 0) << check;
}

// A mesh of several surfaces: an OBJ object of each visible surface, by its name, which a
// reader finds as a mesh of its own; STL and PLY hold the triangles of all of them.
TEST_F(MeshFileTest, EveryVisibleSurfaceIsAnObjectOfTheObjFile) {
  std::vector<std::string> arguments = kSurface;
  arguments.insert(arguments.end(), {"--name", "first", "--add-surface", "--name", "a plane", "--z",
                                     "0", "--segm", "2", "--add-surface", "--hide"});
  const std::string obj = (folder / "surfaces.obj").string();
  std::vector<std::string> objArguments = arguments;
  objArguments.insert(objArguments.end(), {"--mesh", obj});
  ASSERT_EQ(Run(objArguments).exitCode, 0);
  const std::string info = Output("assimp info '" + obj + "'");
  EXPECT_EQ(Figure(info, "Meshes"), 2) << info;
  EXPECT_NE(info.find("first (mesh 0)"), info.npos) << info;
  EXPECT_NE(info.find("a_plane (mesh 1)"), info.npos) << info;
  const long faces = Figure(info, "Faces");
  EXPECT_EQ(faces, static_cast<long>(CoreMesh().Triangles.size()) + 8) << info;
  const std::string stl = (folder / "surfaces.stl").string();
  arguments.insert(arguments.end(), {"--mesh", stl});
  ASSERT_EQ(Run(arguments).exitCode, 0);
  EXPECT_EQ(Figure(Output("assimp info '" + stl + "'"), "Faces"), faces);
}

INSTANTIATE_TEST_SUITE_P(Formats, MeshFileTest,
                         testing::Values(MeshFileCase{"Obj", "obj"}, MeshFileCase{"Stl", "stl"},
                                         MeshFileCase{"Ply", "ply"}),
                         CaseName<MeshFileCase>);

// The STL as written: admesh finds no facet without area and no normal that disagrees with its
// facet's corners.
TEST_F(CliTest, StlFacetsHaveAreaAndTheirOwnNormals) {
  ASSERT_TRUE(Installed("admesh")) << "admesh is missing: install the package admesh";
  const TMesh mesh = CoreMesh();
  const std::string file = (folder / "surface.stl").string();
  std::vector<std::string> arguments = kSurface;
  arguments.insert(arguments.end(), {"--mesh", file});
  ASSERT_EQ(Run(arguments).exitCode, 0);
  const std::string check =
      Output("admesh --exact --normal-directions --normal-values '" + file + "'");
  EXPECT_EQ(Figure(check, "Number of facets"), static_cast<long>(mesh.Triangles.size())) << check;
  EXPECT_EQ(Figure(check, "Degenerate facets"), 0) << check;
  EXPECT_EQ(Figure(check, "Normals fixed"), 0) << check;
  EXPECT_EQ(Figure(check, "Backwards edges"), 0) << check;
}

// A mesh alone is not painted: a picture window without width, which would stop the painting,
// does not stop it.
TEST_F(CliTest, AMeshWithoutAPictureIsNotPainted) {
  std::vector<std::string> arguments = kSurface;
  arguments.insert(arguments.end(), {"--x1", "3", "--x2", "3", "--mesh", PathOf("a.obj")});
  const TCliResult meshOnly = Run(arguments);
  EXPECT_EQ(meshOnly.exitCode, 0) << meshOnly.err;
  const std::vector<uint8_t> obj = EncodeMesh(CoreMesh(), TMeshFormat::Obj);
  EXPECT_EQ(ReadWholeFile(PathOf("a.obj")), std::string(obj.begin(), obj.end()));
  arguments.insert(arguments.end(), {"-o", PathOf("a.png")});
  EXPECT_EQ(Run(arguments).exitCode, 1);
}

TEST_F(CliTest, AMeshFileThatCannotBeWrittenExitsWithTwo) {
  std::vector<std::string> arguments = kSurface;
  arguments.insert(arguments.end(), {"--mesh", PathOf("no-such-folder/a.ply")});
  const TCliResult result = Run(arguments);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "penumbrix-render: option '--mesh': cannot write '" +
                            PathOf("no-such-folder/a.ply") + "': No such file or directory\n");
}

}  // namespace
