# Included by ctest once the tests of every test program are known. The tests
# that start many programs at once never run beside each other
# (RESOURCE_LOCK); ctest's load limit (scripts/test) keeps the rest from
# overbooking a busy machine. Tests that run programs one after another get
# a bound that holds on such a machine. Later lines override earlier ones.
#
# No test takes more than one of ctest's slots (PROCESSORS): under a load
# limit, ctest 3.25 can end the run early, reporting success, while a test
# that needs more slots than the load leaves waits behind one that waits for
# it (the fixture's cleanup).

get_cmake_property(divirave_variables VARIABLES)
set(divirave_tests "")
foreach(variable IN LISTS divirave_variables)
  if(variable MATCHES "^test_[a-z]+_TESTS$")
    list(APPEND divirave_tests ${${variable}})
  endif()
endforeach()

function(share pattern)
  foreach(test IN LISTS divirave_tests)
    if(test MATCHES "${pattern}")
      set_tests_properties("${test}" PROPERTIES ${ARGN})
    endif()
  endforeach()
endfunction()

# A private Firebird server and the programs that share it, started, killed
# and waited for.
share("^IncassoConcorrenteTest\\.|^PartitaProtocolloConcorrenteTest\\.|^NumerazioneConcorrenteTest\\.|^ApertureTest\\.AggiornamentoUccisoRipreso$|^ProgressiviTest\\.DueProcessiUnaRigaPerArticolo$|^SessioneUccisaTest\\.|^HostServerTest\\.|^AcqOrdiniOrderKillTest\\.|OrdiniWebRegistroInUsoTest\\.|^SegnaliFormTest\\.|ImportConcorrenteTest\\.|AKilledImport|^OrdiniFtpKillTest\\.|^PrimoUsoTest\\."
  TIMEOUT 1200)
# Several programs at once, each with its own session.
share("ProtocolliConcorrentiTest\\.|MagazzinoConcorrenteTest\\.|SituazioneConcorrenteTest\\.|PrimiUsiInsiemeTest\\."
  RESOURCE_LOCK ManyPrograms TIMEOUT 1200)
# Twenty host runs one after another, each with the form open on a server.
share("^SegnaliFormTest\\.TheQueryToolStopsCleanlyEveryTime$"
  TIMEOUT 2400)
