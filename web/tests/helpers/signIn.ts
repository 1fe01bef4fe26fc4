// Unit tests against the stand-in: a fresh store container in an app, and a
// real sign-in of a demo account (the client then holds its token).
import { setActivePinia } from 'pinia'
import { createApp } from 'vue'
import { clearAuthToken } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { createStoreContainer } from '../../core/stores/container'
import { DEMO_PASSWORD } from './standIn'

export function freshStores(): void {
  const pinia = createStoreContainer()
  createApp({}).use(pinia)
  setActivePinia(pinia)
}

export async function signInAs(username: string): Promise<ReturnType<typeof useSessionStore>> {
  localStorage.clear()
  clearAuthToken()
  freshStores()
  const session = useSessionStore()
  await session.login(username, DEMO_PASSWORD)
  return session
}
