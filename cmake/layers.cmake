# The layers of src/, lowest first, and the layers each one may use. A file
# of src/<layer>/ includes headers of its own layer and of the layers listed
# for it, nothing else; the libraries link the same layers.
set(ORBA_LAYERS common input damage pka stopping scattering cascade report engine driver python)

set(ORBA_LAYER_USES_common "")
set(ORBA_LAYER_USES_input common)
set(ORBA_LAYER_USES_damage common)
set(ORBA_LAYER_USES_pka common damage)
set(ORBA_LAYER_USES_stopping common)
set(ORBA_LAYER_USES_scattering common damage stopping)
set(ORBA_LAYER_USES_cascade common damage stopping scattering)
set(ORBA_LAYER_USES_report common damage stopping)
set(ORBA_LAYER_USES_engine common input damage pka stopping scattering cascade report)
set(ORBA_LAYER_USES_driver common input damage pka stopping scattering cascade report engine)
set(ORBA_LAYER_USES_python common input damage pka stopping scattering cascade report engine driver)
