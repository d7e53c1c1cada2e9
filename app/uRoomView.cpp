/*
 * Drawing path shared by the window and the recorder. SetUpRoomGlState runs once for the current
 * context, SetRoomProjection runs whenever the picture's size is set, PlaceStartCamera runs before
 * the first frame, and DrawRoom draws each frame.
 */
#include "app/uRoomView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "camera/uCamera.h"
#include "render/uLand.h"
#include "render/uLight.h"
#include "scene/uWork.h"

namespace {

void SetFixedGlState() {
  glClearColor(0, 0, 0, 0);
  glShadeModel(GL_SMOOTH);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glClearDepth(1.0);
  // GL_BLEND is disabled in SetUpRoomGlState, so only drawing that enables blending gets this
  // additive function.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // additive; blending itself stays off until needed
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glDepthFunc(GL_LEQUAL);
}

void SetUpLights() {
  InitLights();
  glEnable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  // Slot 0, the room light.
  SetLightPosition(0, {-800, -1500, 700});
  SetLightAmbient(0, {0.05, 0.05, 0.05});
  SetLightSpecular(0, {1, 1, 1});
  SetLightDiffuse(0, {1, 1, 1});
  // OpenGL divides a light by its constant attenuation, so the room light shines at half strength
  // and the spot (0.8) at 1.25 times.
  glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 2.0f);
  SetLightSwitch(0, true);
  // Slot 1, the spot light that follows the camera.
  SetLightAmbient(1, {0.05, 0.05, 0.05});
  SetLightSpecular(1, {1, 1, 1});
  SetLightDiffuse(1, {1, 1, 1});
  glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 0.8f);
  glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 5.0f);
  glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 35.0f);
  SetLightSwitch(1, false);
}

}  // namespace

void SetUpRoomGlState() {
  SetFixedGlState();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  SetUpLights();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);
}

void SetRoomProjection(int Width, int Height) {
  // A zero height would divide by zero in the aspect ratio. A 1280x0 picture becomes 1280x1
  // instead.
  if (Height == 0) Height = 1;
  glViewport(0, 0, Width, Height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The field of view is 35 degrees vertically. Anything nearer than 0.5 or farther than 5000 is
  // clipped.
  gluPerspective(35, static_cast<double>(Width) / Height, 0.5, 5000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void PlaceStartCamera(cCamera& Camera) {
  Camera.Init({{0, -2000, 500}, -8, 0, 300}, {{1500, 1500, 500}, -11, 225, 300});
  Camera.Floor = 50;
  Camera.UseFloor = true;
  Camera.Ceiling = 980;
  Camera.UseCeiling = true;
}

TLandView ViewOf(const cCamera& Camera) {
  return {Camera.Src, Camera.AngH, Camera.AngV, Camera.VelFw, Camera.VelLt, Camera.VelVt};
}

void DrawRoom(const cCamera& Camera, const cLand& Land, cWork* Scene) {
  // OpenGL transforms light positions by the modelview matrix current when they are sent, and the
  // lights are updated only after GlLocate.
  SetLightPosition(1, Camera.Src);
  SetLightDirection(1, Camera.Dir);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Camera.GlLocate();
  UpdateLights();
  UpdateLightDirection(1);
  Land.Draw(ViewOf(Camera));
  Camera.Draw();
  if (Scene) Scene->Draw();
}
