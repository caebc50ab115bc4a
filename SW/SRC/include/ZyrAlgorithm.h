// The base of every algorithm object handed to the host: the host receives
// this interface, and calls the operations in this slot order.
#pragma once

#include <cstdint>

#include "SW/SRC/include/AlgorithmTypes.h"
#include "SW/SRC/include/DeviceTables.h"
#include "SW/SRC/include/ProgAPI.h"
#include "platform/bus.h"

class ZyrAlgorithm : public AlgorithmTypes {
 public:
  ZyrAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E algoType, PROG_API_TYPE_E apiType);

  // Slots 1-26, in the host's order.
  virtual void ProgApiPtrSet(ProgAPI* api);
  virtual void Initialize();
  virtual DEVPARMS* GetDevParms();
  virtual DEVPINS* GetDevPins();
  virtual ALGO_TYPE_E AlgoTypeGet();
  virtual PROG_API_TYPE_E APITypeGet();
  virtual int PowerUp();
  virtual int PowerDown();
  virtual int IDCheck() = 0;  // 1 pass, 0 fail
  virtual int BlankCheck() = 0;
  virtual int Erase() = 0;
  virtual int Program() = 0;
  virtual int Protect() = 0;
  virtual int Verify() = 0;
  virtual DEVSECTORS* GetDevSectors() = 0;
  virtual uint32_t GetNumSectors() = 0;
  virtual int Read() = 0;
  virtual int Function1(void* arg, int n) = 0;
  virtual int Function2(void* arg, int n) = 0;
  virtual int Function3(void* arg, int n) = 0;
  virtual int Op1(void* arg, int n) = 0;
  virtual int Op2(void* arg, int n) = 0;
  virtual int Op3(void* arg, int n) = 0;
  virtual int EraseBlock(int block) = 0;
  virtual int ProgramBlock(int block) = 0;
  virtual int ProtectBlock(int block) = 0;

  // After the operations, so that the host's slots stay where they are.
  // Destructors never let a raised error escape: one that calls code which
  // may raise catches the host's error itself.
  virtual ~ZyrAlgorithm();

  // Destroys an algorithm object given by this interface; NULL does nothing.
  static void AlgorithmDestruct(ZyrAlgorithm* p);

  // Marks the object as living in the service layer's buffer pool, so that
  // AlgorithmDestruct hands its memory back there.
  void PoolResidentSet() { m_algo_type |= ALGO_TYPE_IN_POOL; }

 protected:
  struct PortPair {
    Reg16Ptr m_data_port_p;
    Reg16Ptr m_gang_data_port_p;
  };

  ProgAPI* m_prog_api_p;  // NULL until ProgApiPtrSet
  DEVPARMS* m_devparms_p;
  DEVPINS* m_devpins_p;
  uint32_t m_algo_type;  // ALGO_TYPE_E in the low bits
  PROG_API_TYPE_E m_api_type;
  PortPair m_port_pair;
  Reg16Ptr m_gang_cmp_reg_p;
  Reg16Ptr m_gang_cmp_mask_p;
};
