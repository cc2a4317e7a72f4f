/*
 * The model codes and display names the host knows, kept in one function-local static vector. It
 * is built on the first call and every caller then shares that same vector.
 */
#include "sim/sim_config.h"

namespace orbel::sim {

const std::vector<SimKnownModel>& simKnownModels() {
  static const std::vector<SimKnownModel> models = {
      {0x30, "Ruva Tern"},       {0x31, "Ruva Tern Duo"},    {0x32, "Ruva Tern Ultra"},
      {0x33, "Ruva Tern Grand"}, {0x34, "Ruva Heron"},       {0x35, "Ruva Tern Grand II"},
      {0x36, "Ruva Plover"},     {0x37, "Ruva Plover Duo"},  {0x38, "Ruva Osprey"},
      {0x39, "Ruva Osprey C"},   {0x40, "Ruva Heron II"},    {0x41, "Ruva Wren"},
      {0x42, "Ruva Wren Ultra"}, {0x43, "Ruva TernGrandII"}, {0x44, "Ruva TernGrandII+"},
      {0x45, "Ruva HeronII"},    {0x46, "Ruva HeronII+"},
  };
  // The reference stays valid until the program exits, because the static outlives every caller.
  return models;
}

}  // namespace orbel::sim
